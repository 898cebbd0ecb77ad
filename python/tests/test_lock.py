"""Every discovery and camera call of the package waits for the one lock: the driver shares their
state between calls without synchronisation. A correction's call waits for the lock of its own
object instead (distinct correction handles may work at once; test_correct_stack shows they do
not wait for the package lock). An object's call also checks its handle under its lock, so a close
made by another thread while the call waits is seen by the call and no closed handle reaches the
driver."""

from __future__ import annotations

import threading
from pathlib import Path
from typing import Any, Callable

import numpy as np
import pytest

import kvcore
from kvcore import _native

Call = Callable[[kvcore.Camera, kvcore.Correction, Path], object]
Lock = Callable[[kvcore.Correction], Any]
PACKAGE: Lock = lambda correction: _native.LOCK  # noqa: E731
OWN: Lock = lambda correction: correction._lock  # noqa: E731
# name, call, the lock it waits for, whether it acts on one of the two objects
CALLS: list[tuple[str, Call, Lock, bool]] = [
    ("correct", lambda cam, cor, folder: cor.correct(np.zeros((8, 8), np.uint8), window=(0, 0, 8, 8), flags=0),
     OWN, True),
    ("correct-stack", lambda cam, cor, folder: cor.correct_stack(np.zeros((2, 8, 8), np.uint8), window=(0, 0, 8, 8),
                                                                 flags=0), OWN, True),
    ("offset-map", lambda cam, cor, folder: cor.offset_map(0), OWN, True),
    ("get", lambda cam, cor, folder: cam.get("Exposure"), PACKAGE, True),
    ("set", lambda cam, cor, folder: cam.set("Gain", 1), PACKAGE, True),
    ("row-mask", lambda cam, cor, folder: cam.row_mask, PACKAGE, True),
    ("command", lambda cam, cor, folder: cam.command("stop"), PACKAGE, True),
    ("eeprom", lambda cam, cor, folder: cam.read_eeprom(), PACKAGE, True),
    ("discover", lambda cam, cor, folder: kvcore.discover(folder), PACKAGE, False),
    ("version", lambda cam, cor, folder: kvcore.version(), PACKAGE, False),
]


@pytest.mark.parametrize("call, lock, on_object", [c[1:] for c in CALLS], ids=[c[0] for c in CALLS])
def test_a_driver_call_waits_while_another_thread_holds_the_lock(cameras: list[kvcore.CameraDescriptor],
                                                                  config_dir: Path, tmp_path: Path, call: Call,
                                                                  lock: Lock, on_object: bool) -> None:
    held, release, done = threading.Event(), threading.Event(), threading.Event()
    outcome: list[BaseException | None] = []
    cam, correction = kvcore.Camera(cameras[0]), kvcore.Correction(999_999_999, 1)

    def hold_then_close() -> None:
        with lock(correction):
            held.set()
            release.wait(10)
            cam.close()
            correction.close()

    def run() -> None:
        try:
            call(cam, correction, tmp_path)
            outcome.append(None)
        except BaseException as error:  # reported in the test's own thread
            outcome.append(error)
        done.set()

    holder = threading.Thread(target=hold_then_close)
    holder.start()
    held.wait(10)
    worker = threading.Thread(target=run)
    worker.start()
    waited = not done.wait(0.3)
    release.set()
    holder.join(10)
    worker.join(10)
    assert waited, "the call ran while another thread held the lock"
    assert len(outcome) == 1
    if on_object:
        assert isinstance(outcome[0], kvcore.ClosedError), outcome
    else:
        assert outcome[0] is None, outcome
