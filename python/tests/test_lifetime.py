"""Objects that own a driver handle: one never closed is closed when collected or at exit, with a
ResourceWarning, and a misspelt attribute cannot be set."""

from __future__ import annotations

import gc
import os
import subprocess
import sys
from pathlib import Path

import pytest

import kvcore
from kvcore import _native
from conftest import REPOSITORY


def test_a_forgotten_camera_is_closed_when_collected(cameras: list[kvcore.CameraDescriptor], config_dir: Path) -> None:
    cam = kvcore.Camera(cameras[1])
    cam.exposure = 777
    with pytest.warns(ResourceWarning, match="kvcore.Camera with key 1 was never closed"):
        del cam
        gc.collect()
    # The close wrote the configuration file: the next open starts from its settings.
    assert list(config_dir.iterdir())
    with kvcore.Camera(cameras[1]) as cam:
        assert cam.exposure == 777


def test_a_closed_camera_gives_no_warning(cameras: list[kvcore.CameraDescriptor], config_dir: Path,
                                          recwarn: pytest.WarningsRecorder) -> None:
    with kvcore.Camera(cameras[0]):
        pass
    gc.collect()
    assert not [w for w in recwarn if issubclass(w.category, ResourceWarning)]


def test_a_forgotten_correction_is_closed_when_collected(monkeypatch: pytest.MonkeyPatch) -> None:
    closed: list[int] = []
    close = _native.image_close
    monkeypatch.setattr(_native, "image_close", lambda handle: (closed.append(handle), close(handle)))
    correction = kvcore.Correction(999_999_999, 1)
    handle = correction._handle
    with pytest.warns(ResourceWarning, match="kvcore.Correction of camera 999999999 was never closed"):
        del correction
        gc.collect()
    assert closed == [handle]


def test_a_camera_open_at_exit_is_closed_and_saved(bin_dir: Path, tmp_path: Path) -> None:
    script = ("import kvcore; cam = kvcore.Camera(kvcore.discover(%r)[1]); cam.exposure = 555" % str(bin_dir))
    env = dict(os.environ, PYTHONPATH=str(REPOSITORY / "python"), KVCORE_CONFIG_DIR=str(tmp_path))
    result = subprocess.run([sys.executable, "-W", "always::ResourceWarning", "-c", script], env=env,
                            capture_output=True, text=True, check=True)
    assert "ResourceWarning: kvcore.Camera with key 1 was never closed" in result.stderr
    check = "import kvcore; print(kvcore.Camera(kvcore.discover(%r)[1]).exposure)" % str(bin_dir)
    assert subprocess.run([sys.executable, "-c", check], env=env, capture_output=True, text=True,
                          check=True).stdout.strip() == "555"


@pytest.mark.parametrize("name, hint", [("expsure", "did you mean 'exposure'?"), ("gian", "did you mean 'gain'?"),
                                        ("frobnicate", "has no attribute 'frobnicate'")])
def test_a_misspelt_camera_attribute_cannot_be_set(camera: kvcore.Camera, name: str, hint: str) -> None:
    before = camera.exposure, camera.gain
    with pytest.raises(AttributeError) as raised:
        setattr(camera, name, 5)
    assert hint in str(raised.value) and not hasattr(camera, name)
    assert (camera.exposure, camera.gain) == before


def test_a_misspelt_correction_attribute_cannot_be_set() -> None:
    with kvcore.Correction(999_999_999, 1) as correction:
        with pytest.raises(AttributeError, match="did you mean 'width'"):
            correction.widht = 5  # type: ignore[attr-defined]


def test_a_subclass_may_add_attributes(cameras: list[kvcore.CameraDescriptor], config_dir: Path) -> None:
    class Bench(kvcore.Camera):
        pass

    with Bench(cameras[0]) as cam:
        cam.label = "left"  # type: ignore[attr-defined]
        assert cam.label == "left"  # type: ignore[attr-defined]
