"""kvtool serve under load, on the loopback address only and bounded: clients polling the status
in parallel while correction jobs keep the driver thread busy. Every request gets its answer, the
server stays up, and its memory does not grow from one round to the next."""

from __future__ import annotations

import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from typing import Any

from serving import Server, served  # noqa: F401  the fixture

CLIENTS = 16
POLLS = 25  # per client and round at least; every client polls on until the round's jobs have ended
MOST_POLLS = 2000  # per client and round: the bound
JOBS = 4  # whole-frame corrections per round, for camera 4790, which has no calibration file


def resident_kib(pid: int) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise AssertionError("no VmRSS")


def poll(server: Server, jobs_ended: threading.Event) -> list[int]:
    """The status, again and again, for as long as the jobs run: the polls overlap the corrections
    however fast these are."""
    statuses: list[int] = []
    while len(statuses) < POLLS or (not jobs_ended.is_set() and len(statuses) < MOST_POLLS):
        statuses.append(server.request("GET", "/api/cameras/1/status")[0])
    return statuses


def one_round(server: Server, number: int) -> None:
    jobs = [server.request("POST", "/api/corrections", {"cameraNumber": 4790, "sensorVariant": 1, "raw": "full.raw",
                                                        "output": f"full-{number}-{i}.png"}) for i in range(JOBS)]
    jobs_ended = threading.Event()

    def states() -> list[str]:
        try:
            return [server.job(started)["state"] for started in jobs]
        finally:
            jobs_ended.set()

    with ThreadPoolExecutor(CLIENTS + 1) as pool:
        ended = pool.submit(states)
        polled = [pool.submit(poll, server, jobs_ended) for _ in range(CLIENTS)]
        answers = [status for client in polled for status in client.result()]
        assert ended.result() == ["done"] * JOBS
    assert set(answers) == {200}, sorted(set(answers))


def test_status_polls_during_corrections(kit: Any, served: Server) -> None:  # noqa: F811
    (served.files / "full.raw").write_bytes(bytes(range(256)) * (1280 * 1024 // 256))
    assert served.request("GET", "/api/cameras/1/status")[0] == 200  # opens the camera
    one_round(served, 0)
    settled = resident_kib(served.process.pid)
    for number in (1, 2):
        one_round(served, number)
    grown = resident_kib(served.process.pid) - settled
    assert grown < 8 * 1024, f"the server grew by {grown} KiB over two rounds"
    assert served.process.poll() is None
    started = time.monotonic()
    assert served.stop() == 0
    assert time.monotonic() - started < 60
