"""Each failure of the driver arrives as its own exception, with its code, name and function."""

from __future__ import annotations

import os
import shutil
import tempfile
from pathlib import Path
from typing import Callable

import numpy as np
import pytest

import kvcore


def test_every_failure_status_has_its_own_exception() -> None:
    failures = [s for s in kvcore.Status if s is not kvcore.Status.SUCCESS]
    classes = {s: type(kvcore.errors.error_for(s, "KvTest")) for s in failures}
    assert len(set(classes.values())) == len(failures)
    assert all(issubclass(c, kvcore.KvError) and c is not kvcore.KvError for c in classes.values())
    unknown = kvcore.errors.error_for(42, "KvTest")  # a newer driver's code is still a failure
    assert type(unknown) is kvcore.KvError and unknown.code == 42


def _camera_call(call: Callable[[kvcore.Camera], object], port: int = 0) -> Callable[[list[kvcore.CameraDescriptor]], object]:
    def run(cameras: list[kvcore.CameraDescriptor]) -> object:
        with kvcore.Camera(cameras[port]) as cam:
            return call(cam)
    return run


def _open_after_its_serial_library_went(cameras: list[kvcore.CameraDescriptor]) -> object:
    # The camera opens through its serial library again: gone since discovery, the port cannot be used.
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(Path(kvcore.library_path()).with_name("libclsersim.so"), folder)
        found = kvcore.discover(folder)
        os.remove(Path(folder) / "libclsersim.so")
        return kvcore.Camera(found[0])


def _correction_call(call: Callable[[kvcore.Correction], object]) -> Callable[[list[kvcore.CameraDescriptor]], object]:
    def run(cameras: list[kvcore.CameraDescriptor]) -> object:
        # A camera number without a calibration file.
        with kvcore.Correction(999_999_999, 1) as correction:
            return call(correction)
    return run


@pytest.mark.parametrize(
    "call, error, code, name, function",
    [
        (lambda cameras: kvcore.Camera(4242), kvcore.NotFound, 3, "KV_ERROR_NOT_FOUND", "KvOpenCamera"),
        (_camera_call(lambda c: c.set("Exposure", 0)), kvcore.InvalidValue, 7, "KV_ERROR_INVALID_VALUE",
         "KvSetParameter"),
        (_camera_call(lambda c: c.set("OverlapRow", 1)), kvcore.InvalidId, 6, "KV_ERROR_INVALID_ID",
         "KvSetParameter"),
        # The class-1 camera's overlap row cannot be computed for its default exposure and period.
        (_camera_call(lambda c: c.get("OverlapRow"), port=1), kvcore.NotAvailable, 8, "KV_ERROR_NOT_AVAILABLE",
         "KvGetParameter"),
        (_open_after_its_serial_library_went, kvcore.DeviceError, 1, "KV_ERROR_DEVICE", "KvOpenCamera"),
        (lambda cameras: kvcore.set_baud_rate(256), kvcore.InvalidValue, 7, "KV_ERROR_INVALID_VALUE",
         "KvSetSystemParameter"),
        (_correction_call(lambda c: c.gain_map(0)), kvcore.NoBuffer, 9, "KV_ERROR_NO_BUFFER",
         "KvImageGetCorrectionBuffer"),
        (_correction_call(lambda c: c.correct(np.zeros((8, 8), np.uint8), window=(1275, 0, 8, 8), flags=0)),
         kvcore.InvalidArg, 2, "KV_ERROR_INVALID_ARG", "KvImageCorrectData"),
    ],
    ids=["not-found", "invalid-value", "invalid-id", "not-available", "device", "system-parameter", "no-buffer",
         "invalid-arg"],
)
def test_driver_failure_raises_its_exception(cameras: list[kvcore.CameraDescriptor], config_dir: Path,
                                             call: Callable[[list[kvcore.CameraDescriptor]], object], error: type,
                                             code: int, name: str, function: str) -> None:
    with pytest.raises(error) as raised:
        call(cameras)
    assert (raised.value.code, raised.value.name, raised.value.function) == (code, name, function)
    assert function in str(raised.value) and name in str(raised.value)
