"""kvtool serve is not kept waiting by a busy camera, and it stops by stopping its work: while an
export runs a job request answers at once, and however the server is asked to stop during an
export, the export ends within a frame with its frames kept under the temporary name only, every
camera is closed (its configuration file written), the work folder goes, and the server exits 0."""

from __future__ import annotations

import signal
import time
from pathlib import Path
from typing import Any, Callable

import pytest

from serving import Server, served  # noqa: F401  the fixture

FRAME = 1280 * 1024  # camera 4790's sensor variant 1, one byte a pixel
FRAMES = 100  # as PNG files, seconds of work on the driver thread


@pytest.fixture(scope="module")
def recording(tmp_path_factory: pytest.TempPathFactory) -> Path:
    """Frames of noise, which PNG cannot make small fast: made once, linked into each test's folder."""
    path = tmp_path_factory.mktemp("recording") / "noise.raw"
    frame = bytes((i * 2654435761 >> 13) & 255 for i in range(FRAME))
    with open(path, "wb") as out:
        for number in range(FRAMES):
            out.write(frame[number:] + frame[:number])
    return path


def exporting(server: Server, recording: Path) -> int:
    """Starts the long export and returns its job once it has written a frame."""
    (server.files / "noise.raw").hardlink_to(recording)
    status, body = server.request("POST", "/api/exports", {"cameraNumber": 4790, "sensorVariant": 1,
                                                            "input": "noise.raw", "output": "frames",
                                                            "format": "png"})
    assert status == 202, body
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        job = server.request("GET", f"/api/jobs/{body['job']}")[1]
        if job["state"] == "running" and job["progress"] > 0:
            return int(body["job"])
        assert job["state"] in ("queued", "running"), job
        time.sleep(0.02)
    pytest.fail("the export wrote no frame")


# The camera reads while an export keeps the driver busy: camera 1 read before answers with what
# was read, marked with its age; camera 0, never read, is refused for now with when to ask again.
READS_DURING_AN_EXPORT = [
    ("/api/cameras/1/info", 200),
    ("/api/cameras/1/parameters", 200),
    ("/api/cameras/1/status", 200),
    ("/api/cameras/0/info", 503),
    ("/api/cameras/0/parameters", 503),
    ("/api/cameras/0/status", 200),  # a status poll never fails: "status" is null
]


def test_camera_reads_answer_at_once_while_an_export_runs(kit: Any, served: Server,  # noqa: F811
                                                          recording: Path) -> None:
    server = served
    assert server.request("GET", "/api/cameras")[0] == 200  # waits for the first discovery
    before = {path: server.request("GET", path) for path, _ in READS_DURING_AN_EXPORT if "/1/" in path}
    idle = []
    for path, _ in READS_DURING_AN_EXPORT[:3]:
        started = time.monotonic()
        server.request("GET", path)
        idle.append(time.monotonic() - started)
    assert {path: answer[0] for path, answer in before.items()} == {path: 200 for path in before}, before
    export_started = time.monotonic()
    export = exporting(server, recording)
    busy = []
    for path, expected in READS_DURING_AN_EXPORT:
        started = time.monotonic()
        status, headers, body = server.exchange("GET", path)
        busy.append(time.monotonic() - started)
        assert status == expected, (path, body)
        assert f"(job {export})" in headers["x-kvtool-busy"], (path, headers)
        if "/1/" in path and not path.endswith("/status"):
            # The body as it was read, marked by its age in seconds.
            assert (body, int(headers["age"]) >= 0) == (before[path][1], True), path
        elif path.endswith("/1/status"):
            assert body == {**before[path][1], "stale": True, "busy": headers["x-kvtool-busy"],
                            "age": int(headers["age"])}
        elif path.endswith("/status"):
            assert (body["status"], body["stale"], body["age"], "age" in headers) == (None, True, None, False)
        else:
            assert (int(headers["retry-after"]) > 0, f"(job {export})" in body["error"]) == (True, True), body
    exported_for = time.monotonic() - export_started
    state = server.request("GET", f"/api/jobs/{export}")[1]["state"]
    print(f"\ncamera reads: idle {max(idle) * 1000:.1f} ms at most, during the export {max(busy) * 1000:.1f} ms at "
          f"most; the export had run {exported_for:.2f} s and was {state}")
    # None waited for the export: all answered while it still ran.
    assert state == "running", "the export ended before the reads were answered"
    assert max(busy) < exported_for
    assert server.stop() == 0


def test_a_discovery_forgets_the_last_reads(kit: Any, served: Server, recording: Path) -> None:  # noqa: F811
    """After a discovery a key may name another camera: what was read under it is not handed out."""
    server = served
    assert server.request("GET", "/api/cameras/1/info")[0] == 200
    assert server.request("POST", "/api/cameras/discover")[0] == 200
    export = exporting(server, recording)
    status, headers, body = server.exchange("GET", "/api/cameras/1/info")
    assert (status, "retry-after" in headers, f"(job {export})" in body["error"]) == (503, True, True), body
    assert server.stop() == 0


def test_a_job_request_answers_at_once_while_an_export_runs(kit: Any, served: Server,  # noqa: F811
                                                           recording: Path) -> None:
    server = served
    (server.files / "frame.raw").write_bytes(bytes(range(64)) * 16)
    export = exporting(server, recording)
    # Each names the camera by its key: looking it up needs no driver call.
    for path, body in (("/api/corrections", {"camera": 0, "raw": "frame.raw", "output": "o.png",
                                             "window": "0,0,64,16"}),
                       ("/api/exports", {"camera": 1, "input": "frame.raw", "output": "o.tif",
                                         "window": "0,0,64,16"}),
                       ("/api/cameras/0/selftest", {}),
                       ("/api/doctor", {})):
        started = time.monotonic()
        status, answer = server.request("POST", path, body)
        took = time.monotonic() - started
        assert (status, took < 0.1) == (202, True), (path, status, answer, took)
        started = time.monotonic()
        assert server.request("GET", "/api/cameras")[0] == 200
        assert time.monotonic() - started < 0.1, "the camera list waited for the driver"
    assert server.request("GET", f"/api/jobs/{export}")[1]["state"] == "running", "the export ended too soon"
    assert server.stop() == 0


def ask_by_request(server: Server) -> None:
    assert server.request("POST", "/api/shutdown") == (200, {"stopping": True})


def ask_by_signal(number: int) -> Callable[[Server], None]:
    return lambda server: server.process.send_signal(number)


STOPS: list[tuple[str, Callable[[Server], None]]] = [
    ("request", ask_by_request),
    ("SIGINT", ask_by_signal(signal.SIGINT)),
    ("SIGTERM", ask_by_signal(signal.SIGTERM)),
]


@pytest.mark.parametrize("name, stop", STOPS, ids=[name for name, _ in STOPS])
def test_stopping_during_an_export(kit: Any, folders: Any, served: Server, recording: Path,  # noqa: F811
                                   name: str, stop: Callable[[Server], None]) -> None:
    if kit.name == "windows" and name == "SIGTERM":
        pytest.skip("Windows has no SIGTERM: Wine ends the program on it unasked (the console's close is the like)")
    server = served
    assert server.request("POST", "/api/cameras/0/parameters", {"Gain": 1})[0] == 200
    [work_folder] = server.work_folders()
    exporting(server, recording)
    stop(server)
    assert server.process.wait(timeout=60) == 0, server.text()
    # The export stopped within a frame: what it wrote is kept, whole, under the temporary name
    # only, and far from every frame.
    assert not (server.files / "frames").exists()
    kept = sorted(p.name for p in (server.files / "frames.part").iterdir())
    assert 0 < len(kept) < FRAMES, len(kept)
    assert "<Gain>1</Gain>" in (folders.config / "0000200001.xml").read_text()
    assert "every camera closed" in server.text()
    assert not work_folder.exists()
