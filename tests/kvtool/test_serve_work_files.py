"""The files of kvtool serve: its work folder is the server's user's alone, says nothing of the
token and goes with the server; a job's file is served only while it is the regular file the job
wrote, never through what another program put in its place afterwards."""

from __future__ import annotations

import os
import shutil
import stat
import subprocess
from pathlib import Path
from typing import Any, Callable

import pytest

from png import decode
from serving import Server, served  # noqa: F401  the fixture
from test_files import gains, offsets, write_calibration

OUTSIDE = b"a file outside the served folder"


def corrected(server: Server) -> int:
    """A frame corrected into frame.png; the job's number."""
    (server.files / "frame.raw").write_bytes(bytes(range(64)) * 16)
    job = server.job(server.request("POST", "/api/corrections", {"cameraNumber": 4790, "sensorVariant": 2,
                                                                  "raw": "frame.raw", "output": "frame.png",
                                                                  "window": "0,0,64,16"}))
    assert job["state"] == "done", job
    return int(job["id"])


def as_nobody(*command: str) -> subprocess.CompletedProcess[bytes]:
    return subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", *command],
                          capture_output=True, timeout=60, check=False)


def test_the_work_folder_is_private_and_goes(kit: Any, served: Server) -> None:  # noqa: F811
    job = corrected(served)
    [folder] = served.work_folders()
    assert served.token[:8] not in folder.name and served.token[-8:] not in folder.name
    status = folder.stat()
    # Under Wine the folder's access list for the user alone becomes the mode 0750 (the user's own
    # group); other users get nothing either way.
    assert (stat.S_IMODE(status.st_mode) & (0o007 if kit.name == "windows" else 0o077), status.st_uid) == \
        (0, os.getuid())
    previews = list(folder.iterdir())
    assert len(previews) == 1, previews  # the raw preview of the job
    assert served.request("GET", f"/api/jobs/{job}/files/raw")[0] == 200
    if os.getuid() == 0 and shutil.which("setpriv"):
        # Another user can neither list the folder nor read the preview.
        for command in (["ls", str(folder)], ["cat", str(previews[0])]):
            refused = as_nobody(*command)
            assert (refused.returncode != 0, refused.stdout) == (True, b""), command
    assert served.stop() == 0
    assert served.work_folders() == []


def outside_file(server: Server) -> Path:
    path = server.folders.work / "outside.png"
    path.write_bytes(OUTSIDE)
    return path


# What a program of the same user puts where the job's file was, after the job ended.
SWAPS: list[tuple[str, Callable[[Server, Path], None]]] = [
    ("link to a file outside", lambda server, path: path.symlink_to(outside_file(server))),
    ("link to the folder", lambda server, path: path.symlink_to(server.folders.work)),
    ("folder", lambda server, path: path.mkdir()),
    ("named pipe", lambda server, path: os.mkfifo(path)),
    ("nothing", lambda server, path: None),
]


@pytest.mark.parametrize("name, swap", SWAPS, ids=[name for name, _ in SWAPS])
def test_a_file_swapped_after_its_job_is_not_served(kit: Any, served: Server, name: str,  # noqa: F811
                                                    swap: Callable[[Server, Path], None]) -> None:
    if kit.name == "windows" and name == "named pipe":
        pytest.skip("a named pipe of the file system is no Windows file")
    job = corrected(served)
    assert served.request("GET", f"/api/jobs/{job}/files/corrected")[0] == 200
    (served.files / "frame.png").unlink()
    swap(served, served.files / "frame.png")
    status, answer = served.request("GET", f"/api/jobs/{job}/files/corrected")
    assert (status, "is gone or was replaced" in answer.get("error", "")) == (410, True), (status, answer)
    assert served.process.poll() is None
    assert served.stop() == 0


def test_the_raw_preview_is_the_frame_as_read(kit: Any, served: Server) -> None:  # noqa: F811
    """With an offset map of 10 the correction changes the pixels; the raw view shows the file's."""
    write_calibration(kit.calibration, 4730, offsets(10), gains(1024))
    pixels = bytes(range(20, 84)) * 16
    (served.files / "frame.raw").write_bytes(pixels)
    job = served.job(served.request("POST", "/api/corrections", {"cameraNumber": 4730, "sensorVariant": 2,
                                                                  "raw": "frame.raw", "output": "frame.png",
                                                                  "window": "0,0,64,16"}))
    assert (job["state"], job["result"]["calibrated"]) == ("done", True), job
    shown = {name: decode(served.request("GET", f"/api/jobs/{job['id']}/files/{name}")[1])
             for name in ("corrected", "raw")}
    assert shown["raw"] == (64, 16, pixels)
    assert shown["corrected"] == decode((served.files / "frame.png").read_bytes())
    assert shown["corrected"][2] != pixels
    assert served.stop() == 0
