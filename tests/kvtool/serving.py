"""kvtool serve as the tests run it: started on the test's folders with any free port, its address
and token read from the line it prints, requests made with http.client (so that a test can send
any Host, Origin or Authorization header it likes), and stopped with POST /api/shutdown."""

from __future__ import annotations

import http.client
import json
import os
import re
import subprocess
import time
from collections.abc import Iterator
from pathlib import Path
from typing import Any

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]

# The simulated camera's two default cameras, with its serial trace and its state dump switched
# on: what the cameras received is read from the trace, and the dump written when a camera is
# closed holds its registers, EEPROM and the counts of everything it received.
SIMULATED_INI = """[device]
trace = sim-trace.txt
state_dump = sim-state.txt
[port0]
camera = class2
camera_number = 200001
[port1]
camera = class1
camera_number = 100001
"""


class Server:
    def __init__(self, kit: Any, folders: Any, *options: str, files: bool = True, device: str = "") -> None:
        """device: more lines of the simulated camera's [device] section."""
        self.kit = kit
        self.folders = folders
        self.output = folders.work / "serve-output.txt"
        (folders.serial / (kit.simulated.rsplit(".", 1)[0] + ".ini")).write_text(
            SIMULATED_INI.replace("[device]\n", "[device]\n" + device, 1))
        self.files = folders.work / "files"
        self.files.mkdir(exist_ok=True)
        arguments = ["serve", "--port", "0", "--dir", kit.path(folders.serial), *options]
        if files:
            arguments += ["--files", kit.path(self.files)]
        environment = dict(os.environ)
        environment.update(kit.environment)
        environment["KVCORE_CONFIG_DIR"] = kit.path(folders.config)
        # The server's work folder is made in a temporary folder of the test's own, where the
        # test sees it made private and removed.
        self.temp = folders.work / "temp"
        self.temp.mkdir(exist_ok=True)
        if kit.name == "windows":
            # Wine gives the user's temporary folder of its prefix whatever the environment says:
            # the server's folder is the one that was not there before.
            self.temp = Path(os.environ.get("WINEPREFIX", REPOSITORY / "build" / "wineprefix")) / "drive_c" / \
                "users" / os.environ.get("USER", "root") / "Temp"
            self.temp.mkdir(parents=True, exist_ok=True)
        else:
            environment["TMPDIR"] = str(self.temp)
        self.earlier = set(self.temp.iterdir())
        if kit.name == "windows":
            # Straight under Wine's loader: scripts/wine-run hands the output on only at the end,
            # and the address is needed while the server runs.
            command = ["bash", "-c", 'source "$0" && exec "$WINELOADER" "$@"', str(REPOSITORY / "scripts" /
                       "wine-env.sh"), str(kit.bin / "kvtool.exe"), *arguments]
        else:
            command = [str(kit.bin / "kvtool"), *arguments]
        with open(self.output, "wb") as out:
            self.process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=environment)
        self.port, self.token = self._address()

    def _address(self) -> tuple[int, str]:
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            found = re.search(r"^http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64})\r?$", self.text(), re.MULTILINE)
            if found:
                return int(found.group(1)), found.group(2)
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        self.process.kill()
        pytest.fail(f"kvtool serve printed no address:\n{self.text()}")

    def work_folders(self) -> list[Path]:
        return [path for path in self.temp.iterdir()
                if path.name.startswith("kvtool-serve-") and path not in self.earlier]

    def text(self) -> str:
        return self.output.read_text(errors="replace")

    @property
    def host(self) -> str:
        return f"127.0.0.1:{self.port}"

    def request(self, method: str, path: str, body: Any = None, headers: dict[str, str] | None = None,
                token: bool = True, raw: bytes | None = None) -> tuple[int, Any]:
        """(status, the JSON body or the bytes when it is no JSON)."""
        status, _, content = self.exchange(method, path, body, headers, token, raw)
        return status, content

    def exchange(self, method: str, path: str, body: Any = None, headers: dict[str, str] | None = None,
                 token: bool = True, raw: bytes | None = None) -> tuple[int, dict[str, str], Any]:
        """(status, the response's headers by lower-case name, the JSON body or the bytes)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
        given = {"Host": self.host}
        if token:
            given["Authorization"] = "Bearer " + self.token
        given.update(headers or {})
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else b"")
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        for name, value in given.items():
            connection.putheader(name, value)
        if method == "POST":
            connection.putheader("Content-Length", str(len(data)))
        connection.endheaders(data if method == "POST" else None)
        response = connection.getresponse()
        content = response.read()
        connection.close()
        received = {name.lower(): value for name, value in response.getheaders()}
        try:
            return response.status, received, json.loads(content)
        except ValueError:
            return response.status, received, content

    def job(self, started: tuple[int, Any], timeout: float = 120) -> Any:
        """Polls the job a 202 answer started until it ends."""
        status, body = started
        assert status == 202, body
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            status, job = self.request("GET", f"/api/jobs/{body['job']}")
            assert status == 200, job
            if job["state"] in ("done", "failed"):
                return job
            time.sleep(0.1)
        pytest.fail(f"job {body['job']} did not end")

    def serial_trace(self) -> str:
        trace = self.folders.serial / "sim-trace.txt"
        return trace.read_text(errors="replace") if trace.exists() else ""

    def state_dump(self) -> str:
        """The simulated cameras' state as the last close of a port left it."""
        return (self.folders.serial / "sim-state.txt").read_text(errors="replace")

    def stop(self) -> int:
        if self.process.poll() is None:
            self.request("POST", "/api/shutdown")
        try:
            return self.process.wait(timeout=120)
        finally:
            if self.process.poll() is None:
                self.process.kill()


@pytest.fixture
def served(kit: Any, folders: Any) -> Iterator[Server]:
    server = Server(kit, folders)
    yield server
    if server.process.poll() is None:
        server.stop()
