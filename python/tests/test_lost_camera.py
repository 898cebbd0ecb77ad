"""A camera that is lost and comes back: Camera.check, CameraLostError and the watcher, on a copy
of the simulated camera whose cameras are told to go and come back through its inspection
functions. The camera's registers after a restore are compared with those of a camera opened
afresh with the same configuration file (the simulated camera's state dump)."""

from __future__ import annotations

import ctypes
import shutil
import threading
import time
from pathlib import Path
from typing import Any, Callable

import pytest

import kvcore

CONNECTED, POWER_OFF, UNPLUGGED = 0, 1, 2
INI = "[device]\nkeep_loaded = on\n[port0]\ncamera = class2\n[port1]\ncamera = class1\n[port2]\ncamera = none\n"


class Grabber:
    """A copy of the simulated camera of its own (kept loaded, so its cameras outlive the
    driver's unloads) and its inspection functions."""

    def __init__(self, bin_dir: Path, folder: Path) -> None:
        folder.mkdir()
        shutil.copy(bin_dir / "libclsersim.so", folder / "libclsersim.so")
        (folder / "libclsersim.ini").write_text(INI)
        self.folder = folder
        self.sim = ctypes.CDLL(str(folder / "libclsersim.so"))

    def call(self, name: str, *args: Any) -> None:
        assert getattr(self.sim, name)(*args) == 0, name

    def registers(self, port: int, dump: Path) -> list[str]:
        """What the port's camera runs with: its registers, DAC words and codes, set-up word and
        row list. The command register is left out: it holds the last command, which is the
        information block's read of a check after a restore, and the set-up after an open."""
        self.call("SimWriteStateDump", str(dump).encode())
        block = dump.read_text().split(f"[port {port}]", 1)[1]
        lines = block.split("registers:", 1)[1].split("EEPROM:", 1)[0].splitlines()
        row = lines[1 + 116 // 16].split()
        row[1 + 116 % 16] = "command"
        lines[1 + 116 // 16] = " ".join(row)
        return lines


def power_cycle(grabber: Grabber) -> Callable[[], None]:
    grabber.call("SimSetLink", 0, POWER_OFF)
    return lambda: grabber.call("SimSetLink", 0, CONNECTED)


def cable_pull(grabber: Grabber) -> Callable[[], None]:
    grabber.call("SimSetLink", 0, UNPLUGGED)
    return lambda: grabber.call("SimSetLink", 0, CONNECTED)


def other_port(grabber: Grabber) -> Callable[[], None]:
    grabber.call("SimSetLink", 0, UNPLUGGED)
    return lambda: grabber.call("SimMoveCamera", 0, 2)


def other_camera(grabber: Grabber) -> Callable[[], None]:
    """The lost camera's port gets another camera (its EEPROM says another camera number)."""
    grabber.call("SimSetLink", 0, UNPLUGGED)
    image = (ctypes.c_uint8 * 512)()
    grabber.call("SimGetEeprom", 0, image)
    image[8:12] = list((4711).to_bytes(4, "little"))

    def plug() -> None:
        grabber.call("SimSetEeprom", 0, image)
        grabber.call("SimSetLink", 0, CONNECTED)

    return plug


# how the camera goes (returns how it comes back), the state after it came back, the port it is on
LOSSES = [
    pytest.param(power_cycle, "restored", 0, id="power-cycle"),
    pytest.param(cable_pull, "restored", 0, id="cable-pull"),
    pytest.param(other_port, "restored", 2, id="back-on-another-port"),
    pytest.param(other_camera, "lost", None, id="another-camera-on-its-port"),
]


@pytest.mark.parametrize("lose, state, port", LOSSES)
def test_a_lost_camera_comes_back_with_its_settings(bin_dir: Path, tmp_path: Path, config_dir: Path,
                                                    lose: Callable[[Grabber], Callable[[], None]], state: str,
                                                    port: int | None) -> None:
    grabber = Grabber(bin_dir, tmp_path / "serial")
    kvcore.discover(grabber.folder)
    with kvcore.Camera(0) as cam:
        cam.gain = 2
        assert cam.check() == "present"
        come_back = lose(grabber)
        assert cam.check() == "lost" and cam.lost_since is not None
        with pytest.raises(kvcore.CameraLostError):
            cam.read_eeprom()
        cam.exposure = 1234  # made while it is lost: the driver keeps it, the camera hears nothing
        assert cam.check() == "lost"
        come_back()
        assert cam.check() == state
        if port is None:
            with pytest.raises(kvcore.CameraLostError, match="camera 4711 answers on the port of camera 200001"):
                cam.read_eeprom()
            return
        assert cam.key == port and cam.lost_since is None
        assert cam.restored_settings["Exposure"] == 1234 and cam.restored_settings["Gain"] == 2
        assert (cam.exposure, cam.gain) == (1234, 2)
        assert cam.check() == "present"
        restored = grabber.registers(port, tmp_path / "restored.txt")
    # A camera opened afresh (from its power-up state) with the configuration file the close wrote.
    grabber.call("SimSetLink", port, POWER_OFF)
    grabber.call("SimSetLink", port, CONNECTED)
    kvcore.discover(grabber.folder)
    with kvcore.Camera(port):
        assert grabber.registers(port, tmp_path / "fresh.txt") == restored


def test_restore_false_says_back_and_keeps_the_session(bin_dir: Path, tmp_path: Path, config_dir: Path) -> None:
    grabber = Grabber(bin_dir, tmp_path / "serial")
    kvcore.discover(grabber.folder)
    with kvcore.Camera(0) as cam:
        come_back = power_cycle(grabber)
        assert cam.check(restore=False) == "lost"
        come_back()
        assert cam.check(restore=False) == "back"
        assert cam.check(restore=False) == "present" and cam.restored_settings == {}


def test_a_closed_camera_is_never_touched(bin_dir: Path, tmp_path: Path, config_dir: Path) -> None:
    grabber = Grabber(bin_dir, tmp_path / "serial")
    kvcore.discover(grabber.folder)
    cam = kvcore.Camera(0)
    power_cycle(grabber)
    assert cam.check() == "lost"
    cam.close()
    counters = (ctypes.c_uint32 * 10)()
    grabber.call("SimSetLink", 0, CONNECTED)
    grabber.call("SimGetCounters", 0, counters)
    assert cam.check() == "closed"
    after = (ctypes.c_uint32 * 10)()
    grabber.call("SimGetCounters", 0, after)
    assert list(after) == list(counters)
    with pytest.raises(kvcore.ClosedError):
        cam.read_eeprom()


def test_the_watcher_says_lost_then_restored_holding_the_lock(bin_dir: Path, tmp_path: Path,
                                                             config_dir: Path) -> None:
    grabber = Grabber(bin_dir, tmp_path / "serial")
    kvcore.discover(grabber.folder)
    seen: list[tuple[str, bool]] = []
    changed = threading.Event()

    def callback(camera: kvcore.Camera, state: str) -> None:
        # The callback runs outside the lock: another thread's call is not held up by it.
        def take() -> None:
            taken = kvcore._native.LOCK.acquire(timeout=1)
            if taken:
                kvcore._native.LOCK.release()
            seen.append((state, taken))

        holder = threading.Thread(target=take)
        holder.start()
        holder.join()
        changed.set()

    with kvcore.Camera(0) as cam:
        cam.gain = 3
        watcher = cam.watch(callback, every=0.05)
        try:
            come_back = power_cycle(grabber)
            assert changed.wait(10)
            changed.clear()
            with kvcore._native.LOCK:  # the watcher's checks wait for the lock like every call
                cam.gain = 1
                time.sleep(0.2)
                come_back()
            assert changed.wait(10)
        finally:
            watcher.stop()
        assert seen == [("lost", True), ("restored", True)]
        assert cam.gain == 1 and cam.restored_settings["Gain"] == 1
    with pytest.raises(ValueError):
        cam.watch(callback, every=0)
