"""kvtool watch on simulated cameras that are lost and come back: the states it reports, the
settings it puts back, and the camera's own registers afterwards (its state dump) against those
of a camera opened afresh with the same configuration file."""

from __future__ import annotations

import json
import os
import queue
import signal
import subprocess
import threading
import time
from datetime import datetime
from pathlib import Path
from typing import Any

import pytest

from test_doctor import ini_name

GRABBER = "[device]\nkeep_loaded = on\nstate_dump = state.txt\n"
CAMERAS = "[port1]\ncamera = class1\n[port2]\ncamera = none\n"
SETTINGS = ["Exposure=1234", "Gain=2", "ROI-Y0=8", "ROI-Y1=999", "TriggerInCfg=1"]
STORED = {"Exposure": 1234, "Period": 10000, "Gain": 2, "RecordMode": 1, "SyncInCfg": 0, "ExpMode": 0, "PixGain": 0,
          "ROIMode": 0, "ROI-Y0": 8, "ROI-Y1": 999, "TriggerInCfg": 1, "PostTriggerFrame": 0}

# The loss of port 0's class-2 camera (keys of its [port0] section), the states reported in order,
# the key it is restored under (None: not restored), and the key it answers under again. The
# option "another-camera" (not kvtool's) plugs port 1's camera into port 0 while it is lost.
LOSSES = [
    pytest.param("loss = power_cycle\nloss_at_ms = 3000\nloss_for_ms = 1500\n", [], ["present", "lost", "back", "restored"],
                 0, 0, id="power-cycle"),
    pytest.param("loss = cable_pull\nloss_at_ms = 3000\nloss_for_ms = 1500\n", [], ["present", "lost", "back", "restored"],
                 0, 0, id="cable-pull"),
    pytest.param("loss = cable_pull\nloss_at_ms = 3000\nloss_for_ms = 1500\nloss_back_on_port = 2\n", [],
                 ["present", "lost", "back", "restored"], 2, 2, id="back-on-another-port"),
    pytest.param("loss = power_cycle\nloss_at_ms = 3000\nloss_for_ms = 1500\n", ["--no-restore"],
                 ["present", "lost", "back"], None, 0, id="no-restore"),
    pytest.param("loss = cable_pull\nloss_at_ms = 3000\nloss_for_ms = 1500\nloss_back_on_port = 2\n", ["--no-restore"],
                 ["present", "lost", "back", "moved"], None, 2, id="no-restore-moved"),
    # Lost for good; the class-1 camera of port 1 is plugged into port 0 meanwhile: another camera
    # number, never taken for the lost one.
    pytest.param("loss = cable_pull\nloss_at_ms = 3000\n", ["--patience", "2", "another-camera"], ["present", "lost", "gave-up"],
                 None, None, id="another-camera-on-its-port"),
    pytest.param("loss = power_cycle\nloss_at_ms = 3000\n", ["--patience", "1.5"], ["present", "lost", "gave-up"], None,
                 None, id="outlasts-patience"),
]
OTHER_CAMERA_ON_PORT_0 = "[port1]\ncamera = class1\nloss = cable_pull\nloss_at_ms = 3300\nloss_for_ms = 100\n" \
                         "loss_back_on_port = 0\n[port2]\ncamera = none\n"


def dumped_camera(dump: str, port: int) -> list[str]:
    """The port's registers, bias DAC words and codes, set-up word and row list in a state dump:
    what the camera runs with (not what it counted or its connection)."""
    lines = dump.split(f"[port {port}]", 1)[1].splitlines()[1:]
    kept = []
    for line in lines:
        if line.startswith("EEPROM:") or line.startswith("[port"):
            break
        if not line.startswith("link:"):
            kept.append(line)
    return kept


class Watcher:
    """kvtool watch running, its lines read as they come."""

    def __init__(self, kit: Any, folders: Any, *args: str) -> None:
        environment = dict(os.environ, **kit.environment, KVCORE_CONFIG_DIR=str(folders.config))
        self.process = subprocess.Popen(kit.command("kvtool") + ["watch", *args, "--dir", str(folders.serial)],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment, text=True)
        self.lines: queue.Queue[str] = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self) -> None:
        assert self.process.stdout is not None
        for line in self.process.stdout:
            self.lines.put(line)

    def events(self, last: set[str], seconds: float = 30) -> list[dict[str, Any]]:
        """The JSON lines up to the first whose state is in `last`."""
        found: list[dict[str, Any]] = []
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                event = json.loads(self.lines.get(timeout=0.1))
            except queue.Empty:
                if self.process.poll() is not None and self.lines.empty():
                    break
                continue
            found.append(event)
            if event.get("state") in last:
                break
        return found

    def stop(self) -> tuple[int, str]:
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        self.process.wait(timeout=30)
        assert self.process.stderr is not None
        return self.process.returncode, self.process.stderr.read()


@pytest.mark.parametrize("loss, options, states, restored_key, final_port", LOSSES)
def test_a_lost_camera(kit: Any, kvtool: Any, folders: Any, loss: str, options: list[str], states: list[str],
                       restored_key: int | None, final_port: int | None) -> None:
    if kit.name != "linux":
        pytest.skip("SIGINT is sent to the Linux kit's program only")
    ini = folders.serial / ini_name(kit.simulated)
    # The settings of earlier runs are in the camera's configuration file.
    assert kvtool("set", "0", *SETTINGS).code == 0
    cameras = OTHER_CAMERA_ON_PORT_0 if "another-camera" in options else CAMERAS
    ini.write_text(GRABBER + "[port0]\ncamera = class2\n" + loss + cameras)
    options = [option for option in options if option != "another-camera"]
    watcher = Watcher(kit, folders, "0", "--every", "0.2", "--json", *options)
    events = watcher.events({states[-1]})
    if states[-1] in ("gave-up", "moved"):
        # The stream's last line says that nothing is left to watch.
        events += watcher.events(set())
        assert events[-1] == {"error": "no camera is left to watch", "exitCode": 1}, events
        events.pop()
    code, stderr = watcher.stop()
    assert [e["state"] for e in events] == states, (events, stderr)
    assert all(e["cameraNumber"] == 200001 for e in events)
    lost = events[1]
    assert lost["reason"] == "no answer"
    if states[-1] == "gave-up":
        # Given up once the patience is over, not before.
        patience = float(options[options.index("--patience") + 1])
        waited = datetime.fromisoformat(events[2]["time"][:-1]) - datetime.fromisoformat(lost["time"][:-1])
        assert patience <= waited.total_seconds() <= patience + 10, events
    assert code == (1 if states[-1] in ("gave-up", "moved") else 0), stderr
    if states[-1] == "gave-up":
        return
    back = events[2]
    assert back["lostSince"] == lost["time"] and 1.0 <= back["secondsLost"] <= 10, back
    assert back["newKey"] == final_port
    if restored_key is None:
        return
    restored = events[3]
    assert restored["key"] == restored_key and restored["oldKey"] == 0
    assert restored["settings"] == STORED and "notRestored" not in restored, restored
    # The camera runs with what a camera opened afresh with the same file runs with.
    watched = dumped_camera((folders.serial / "state.txt").read_text(), final_port)
    ini.write_text(GRABBER + "[port0]\ncamera = class2\n" + CAMERAS)
    assert kvtool("get", "0").code == 0
    fresh = dumped_camera((folders.serial / "state.txt").read_text(), 0)
    assert watched == fresh


@pytest.mark.parametrize("args, message", [
    ([], "usage: kvtool watch KEY"),
    (["x"], "'x' is not a camera key"),
    (["0", "0"], "key 0 is given twice"),
    (["0", "--every", "0"], "--every takes seconds from 0.05 to 86400, not '0'"),
    (["0", "--every", "1s"], "--every takes seconds from 0.05 to 86400, not '1s'"),
    (["0", "--patience", "-1"], "--patience takes seconds from 0.05 to 86400, not '-1'"),
])
def test_refused_command_lines(kvtool: Any, args: list[str], message: str) -> None:
    result = kvtool("watch", *args)
    assert result.code == 2 and message in result.text, result.text


def test_a_key_that_cannot_be_opened_is_refused_before_any_watching(kvtool: Any) -> None:
    result = kvtool("watch", "0", "7")
    assert result.code == 1 and "no camera with key 7" in result.text, result.text
    assert "present" not in result.stdout
