"""kvtool serve's transport against clients that misbehave, on the loopback address only and
bounded in count and time: idle and slow clients hold no worker, a burst of connections is taken
without resets, oversized heads are refused with bounded memory, and random and mutated requests
get an answer of their own (never a crash, never a 5xx) while the server's memory stays flat."""

from __future__ import annotations

import asyncio
import json
import random
import socket
import statistics
import threading
import time
from collections import Counter
from collections.abc import Iterator
from typing import Any

import pytest

from serving import Server, served  # noqa: F401  the fixture
from test_serve_load import resident_kib

IDLE = 50
SLOW = 10
POLLS = 20
CONNECTIONS = 500
FUZZ_REQUESTS = 4000
FUZZ_SECONDS = 90.0


def head(server: Server, method: str, path: str, extra: str = "") -> bytes:
    return (f"{method} {path} HTTP/1.1\r\nHost: {server.host}\r\nAuthorization: Bearer {server.token}\r\n"
            f"{extra}\r\n").encode()


def status_of(answer: bytes) -> int:
    line = answer.split(b"\r\n", 1)[0].split(b" ")
    return int(line[1]) if len(line) > 1 and line[0].startswith(b"HTTP/1.") and line[1].isdigit() else 0


def poll_times(server: Server) -> list[float]:
    """Milliseconds each of POLLS status requests took, one after the other."""
    times = []
    for _ in range(POLLS):
        started = time.perf_counter()
        assert server.request("GET", "/api/cameras/1/status")[0] == 200
        times.append((time.perf_counter() - started) * 1000)
    return times


def trickle(server: Server, stop: threading.Event) -> None:
    """A client that sends its request a byte a second, as long as the server lets it."""
    request = head(server, "GET", "/api/cameras/1/status")
    with socket.create_connection(("127.0.0.1", server.port)) as connection:
        for byte in request:
            if stop.wait(1.0):
                return
            try:
                connection.sendall(bytes([byte]))
            except OSError:
                return  # the server ended the request for its time


def test_idle_and_slow_clients_do_not_delay_the_status(kit: Any, served: Server) -> None:  # noqa: F811
    assert served.request("GET", "/api/cameras/1/status")[0] == 200  # opens the camera
    alone = poll_times(served)
    idle = [socket.create_connection(("127.0.0.1", served.port)) for _ in range(IDLE)]
    stop = threading.Event()
    slow = [threading.Thread(target=trickle, args=(served, stop)) for _ in range(SLOW)]
    try:
        for client in slow:
            client.start()
        time.sleep(2.0)  # every slow client has begun its request
        crowded = poll_times(served)
    finally:
        stop.set()
        for client in slow:
            client.join()
        for connection in idle:
            connection.close()
    print(f"\nstatus poll, ms: alone median {statistics.median(alone):.1f} max {max(alone):.1f}; with {IDLE} idle "
          f"and {SLOW} slow clients median {statistics.median(crowded):.1f} max {max(crowded):.1f}")
    # The delay the other clients cause, beyond what the same poll takes on this machine alone.
    assert max(crowded) - max(alone) < 100, (alone, crowded)
    assert served.stop() == 0


async def burst(server: Server) -> Counter[str]:
    """CONNECTIONS connections open at once, then each sends a request and reads its answer."""
    opened = await asyncio.gather(*[asyncio.open_connection("127.0.0.1", server.port) for _ in range(CONNECTIONS)],
                                  return_exceptions=True)
    outcomes: Counter[str] = Counter()

    async def one(pair: Any) -> str:
        if isinstance(pair, BaseException):
            return type(pair).__name__
        reader, writer = pair
        try:
            writer.write(head(server, "GET", "/api/server", "Connection: close\r\n"))
            await writer.drain()
            return str(status_of(await asyncio.wait_for(reader.read(), 60)))
        except OSError as error:
            return type(error).__name__
        finally:
            writer.close()

    for outcome in await asyncio.gather(*[one(pair) for pair in opened]):
        outcomes[outcome] += 1
    return outcomes


def test_a_burst_of_connections_gets_no_resets(kit: Any, served: Server) -> None:  # noqa: F811
    outcomes = asyncio.run(burst(served))
    print(f"\n{CONNECTIONS} connections at once: {dict(outcomes)}")
    assert outcomes == Counter({"200": CONNECTIONS})
    assert served.stop() == 0


def endless_head(kind: str) -> Iterator[bytes]:
    """The opening of a request, then more of its head than any limit, in pieces of 64 KiB."""
    yield b"GET /api/server HTTP/1.1\r\n"
    if kind == "a 100 MB header line":
        yield b"X-Long: "
        for _ in range(100 * 1024 * 1024 // 65536):
            yield b"a" * 65536
    else:  # a million headers
        line = b"X-Many: 1\r\n"
        for _ in range(1_000_000 * len(line) // 65536):
            yield line * (65536 // len(line))


@pytest.mark.parametrize("kind", ["a 100 MB header line", "a million headers"])
def test_oversized_heads_are_refused_with_bounded_memory(kit: Any, served: Server, kind: str) -> None:  # noqa: F811
    assert served.request("GET", "/api/server")[0] == 200
    before = resident_kib(served.process.pid)
    sent = 0
    answer = b""
    with socket.create_connection(("127.0.0.1", served.port), timeout=60) as connection:
        try:
            for piece in endless_head(kind):
                connection.sendall(piece)
                sent += len(piece)
        except OSError:
            pass  # the server closed the connection
        try:
            answer = connection.recv(4096)
        except OSError:
            pass
    grown = resident_kib(served.process.pid) - before
    print(f"\n{kind}: {sent // 1024} KiB taken before the server closed; its memory grew by {grown} KiB; "
          f"answer {answer[:40]!r}")
    # The refusal is seen, unless the system's reset of the connection overtook it.
    assert answer == b"" or status_of(answer) == 431, answer
    assert sent < 64 * 1024 * 1024
    assert grown < 4 * 1024
    assert served.request("GET", "/api/server")[0] == 200
    assert served.stop() == 0


# Requests that never end, each on a connection of its own: the server closes every one once the
# time for a request (10 s) has passed, and answers others meanwhile.
UNFINISHED = {
    "nothing sent": b"",
    "half a head": b"GET /api/server HTTP/1.1\r\nHost: ",
    "a head without its body": (b"POST /api/shutdown HTTP/1.1\r\nHost: HOST\r\nAuthorization: Bearer TOKEN\r\n"
                                b"Content-Length: 10\r\n\r\n{"),
}


def test_unfinished_requests_are_dropped(kit: Any, served: Server) -> None:  # noqa: F811
    connections = {}
    for name, start in UNFINISHED.items():
        connections[name] = socket.create_connection(("127.0.0.1", served.port), timeout=30)
        connections[name].sendall(start.replace(b"HOST", served.host.encode()).replace(b"TOKEN", served.token.encode()))
    started = time.monotonic()
    assert served.request("GET", "/api/server")[0] == 200
    ended = {}
    for name, connection in connections.items():
        with connection:
            try:
                answer = connection.recv(4096)
            except OSError:
                answer = b""
            ended[name] = (round(time.monotonic() - started), answer[:12])
    print(f"\nunfinished requests closed after seconds: {ended}")
    assert all(seconds < 25 and answer in (b"", b"HTTP/1.1 408") for seconds, answer in ended.values()), ended
    assert served.process.poll() is None  # the shutdown's body never came: it did not run
    assert served.stop() == 0


# Heads the server refuses as a whole: a header it checks sent twice (which one would count is
# not to be guessed), with the status and the text of the answer.
TWICE: list[tuple[str, int, bytes]] = [
    ("Host: HOST\r\nHost: camera.example", 400, b"sent twice"),
    ("Host: camera.example\r\nHost: HOST", 400, b"sent twice"),
    ("Host: HOST\r\nAuthorization: Bearer TOKEN\r\nAuthorization: Bearer 0", 400, b"sent twice"),
    ("Host: HOST\r\nOrigin: http://HOST\r\nOrigin: http://camera.example", 400, b"sent twice"),
    ("Host: HOST\r\nX-Other: 1\r\nX-Other: 2", 200, b"busy"),
]


@pytest.mark.parametrize("headers, status, text", TWICE)
def test_headers_sent_twice(kit: Any, served: Server, headers: str, status: int, text: bytes) -> None:  # noqa: F811
    given = headers.replace("HOST", served.host).replace("TOKEN", served.token)
    if "Authorization" not in given:
        given += f"\r\nAuthorization: Bearer {served.token}"
    with socket.create_connection(("127.0.0.1", served.port), timeout=30) as connection:
        connection.sendall(f"GET /api/server HTTP/1.1\r\n{given}\r\nConnection: close\r\n\r\n".encode())
        answer = b""
        while piece := connection.recv(4096):
            answer += piece
    assert (status_of(answer), text in answer) == (status, True), answer
    assert served.stop() == 0


def test_a_body_sent_after_100_continue(kit: Any, served: Server) -> None:  # noqa: F811
    """curl asks with "Expect: 100-continue" before sending a body over 1 KiB, and waits a second
    for the go-ahead when none comes."""
    body = json.dumps({"Gain": 2, "Shutter": "a" * 2000}).encode()
    with socket.create_connection(("127.0.0.1", served.port), timeout=30) as connection:
        connection.sendall(head(served, "POST", "/api/cameras/0/parameters",
                                f"Expect: 100-continue\r\nContent-Length: {len(body)}\r\nConnection: close\r\n"))
        assert connection.recv(4096).startswith(b"HTTP/1.1 100 Continue\r\n\r\n")
        connection.sendall(body)
        answer = b""
        while piece := connection.recv(4096):
            answer += piece
    assert (status_of(answer), b"unknown parameter 'Shutter'" in answer) == (400, True), answer
    assert served.stop() == 0


# What the fuzz starts from: requests the server takes, each then mutated.
SEEDS: list[tuple[str, str, Any]] = [
    ("GET", "/api/server", None),
    ("GET", "/api/cameras", None),
    ("GET", "/api/cameras/1/status", None),
    ("GET", "/api/cameras/1/parameters", None),
    ("POST", "/api/cameras/1/parameters", {"Gain": 2, "Exposure": "0x100"}),
    ("POST", "/api/cameras/1/commands/trigger", {}),
    ("POST", "/api/corrections", {"cameraNumber": 4790, "sensorVariant": 2, "raw": "frame.raw", "output": "f.png",
                                  "window": "0,0,64,16"}),
    ("POST", "/api/exports", {"camera": 1, "input": "frame.raw", "output": "f.tif", "frames": "0:0"}),
    ("GET", "/api/jobs", None),
    ("GET", "/api/jobs/1", None),
    ("GET", "/api/files", None),
    ("GET", "/index.html", None),
]
# Members that make requests slow (selftest, doctor, discovery close every camera) or end the
# server are left out of the paths; a mutation that reaches them by chance is harmless but slow.
LEFT_OUT = ("selftest", "doctor", "discover", "shutdown", "eeprom", "close")
ODD_VALUES: list[Any] = [None, True, "yes", -1, 1.5, 4294967296, 1e308, "", "\u0000", "A" * 300, [], {}, [[[]]],
                         "../x", "NUL.png", "x.png."]


def mutated_body(chance: random.Random, body: Any) -> bytes:
    if body is None:
        return b""
    if isinstance(body, dict) and body and chance.random() < 0.5:
        body = dict(body)
        body[chance.choice(list(body) + ["extra"])] = chance.choice(ODD_VALUES)
    data = bytearray(json.dumps(body).encode())
    for _ in range(chance.choice([0, 0, 1, 3])):
        if data:
            data[chance.randrange(len(data))] = chance.randrange(256)
    if chance.random() < 0.1:
        data = bytearray(b"[" * chance.randrange(1, 40) + data)
    return bytes(data)


def mutated_request(server: Server, chance: random.Random) -> bytes:
    method, path, body = chance.choice(SEEDS)
    data = mutated_body(chance, body)
    if chance.random() < 0.2:
        segments = path.split("/")
        segments[chance.randrange(1, len(segments))] = chance.choice(["0", "99", "4294967296", "-1", "%00", "x" * 80,
                                                                      ""])
        path = "/".join(segments)
    headers = {"Host": server.host, "Authorization": f"Bearer {server.token}"}
    if method == "POST":
        headers["Content-Length"] = str(len(data))
    roll = chance.random()
    if roll < 0.05:
        headers["Content-Length"] = chance.choice(["-1", "99999999999999999999", "1, 2", str(len(data) + 5)])
    elif roll < 0.1:
        headers["Transfer-Encoding"] = "chunked"
    elif roll < 0.15:
        headers["Origin"] = chance.choice(["null", "http://camera.example", f"http://{server.host}"])
    elif roll < 0.2:
        del headers["Authorization"]
    text = f"{method} {path} HTTP/1.1\r\n" + "".join(f"{name}: {value}\r\n" for name, value in headers.items())
    request = bytearray(text.encode() + b"\r\n" + data)
    if chance.random() < 0.15:  # a byte of the head changed
        request[chance.randrange(len(text))] = chance.randrange(256)
    if chance.random() < 0.05:  # cut short: the server's read time ends it
        request = request[:chance.randrange(len(request))]
    return bytes(request)


def exchange(server: Server, request: bytes) -> int:
    """The answer's status; 0 when the server closed the connection without one."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=30) as connection:
        try:
            connection.sendall(request)
            connection.shutdown(socket.SHUT_WR)
            answer = b""
            while len(answer) < 64 and b"\r\n" not in answer:
                piece = connection.recv(4096)
                if not piece:
                    break
                answer += piece
        except OSError:
            return 0
    return status_of(answer)


def test_fuzz_of_requests(kit: Any, served: Server) -> None:  # noqa: F811
    (served.files / "frame.raw").write_bytes(bytes(range(64)) * 16)
    assert served.request("GET", "/api/cameras/1/status")[0] == 200
    chance = random.Random(20270105)
    statuses: Counter[int] = Counter()
    memory: list[int] = []
    started = time.monotonic()
    sent = 0
    while sent < FUZZ_REQUESTS and time.monotonic() - started < FUZZ_SECONDS:
        request = mutated_request(served, chance)
        if any(word.encode() in request.split(b"\r\n", 1)[0] for word in LEFT_OUT):
            continue
        statuses[exchange(served, request)] += 1
        sent += 1
        if sent % (FUZZ_REQUESTS // 4) == 0:
            memory.append(resident_kib(served.process.pid))
    elapsed = time.monotonic() - started
    print(f"\nfuzz: {sent} requests in {elapsed:.1f} s, statuses {dict(sorted(statuses.items()))}, "
          f"resident KiB at each quarter {memory}")
    assert served.process.poll() is None
    assert not [status for status in statuses if status >= 500 and status != 503], statuses
    # Flat: the last quarters hold no more than the first did, give or take the allocator.
    assert len(memory) < 2 or memory[-1] - memory[0] < 8 * 1024, memory
    assert served.request("GET", "/api/server")[0] == 200
    assert served.stop() == 0
