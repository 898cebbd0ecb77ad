"""The driver's version and the discovery of the simulated grabber's two default cameras."""

from __future__ import annotations

import os
import re
from pathlib import Path
from typing import Callable

import pytest

import kvcore
from conftest import REPOSITORY


def test_version_is_the_kits_version() -> None:
    cmake = (REPOSITORY / "cmake" / "KvVersion.cmake").read_text()
    major, minor, patch = (re.search(rf"KV_VERSION_{part} (\d+)", cmake).group(1) for part in ("MAJOR", "MINOR", "PATCH"))  # type: ignore[union-attr]
    assert kvcore.version() == (int(major), int(minor))
    assert kvcore.__version__ == f"{major}.{minor}.{patch}"


@pytest.mark.parametrize(
    "port, expected",
    [
        (0, dict(key=0, sensor_class=2, sensor_variant=2, camera_number=200001, width=2320, height=1728,
                 firmware_version=20, model_code=2, config_code=0x0201, class1_flag=False,
                 port_identifier="Simulated port 0")),
        (1, dict(key=1, sensor_class=1, sensor_variant=1, camera_number=100001, width=1280, height=1024,
                 firmware_version=8, model_code=1, config_code=0x0101, class1_flag=True,
                 port_identifier="Simulated port 1")),
    ],
    ids=["class2", "class1"],
)
def test_discover_finds_the_default_cameras(cameras: list[kvcore.CameraDescriptor], port: int, expected: dict) -> None:
    descriptor = cameras[port]
    assert {name: getattr(descriptor, name) for name in expected} == expected
    with pytest.raises(AttributeError):
        descriptor.key = 5  # type: ignore[misc]


@pytest.mark.parametrize("room", [1, 2, 3])
def test_discovery_asks_again_while_the_room_fills_up(monkeypatch: pytest.MonkeyPatch, bin_dir: Path,
                                                      room: int) -> None:
    # The driver copies at most the room it is given: a full room may hide more cameras.
    monkeypatch.setattr(kvcore._native, "FIRST_ROOM", room)
    found = kvcore.discover(bin_dir)
    assert [d.port_identifier for d in found] == ["Simulated port 0", "Simulated port 1"]


class Folder:
    """A path object of the user's own."""

    def __init__(self, path: str | bytes) -> None:
        self.path = path

    def __fspath__(self) -> str | bytes:
        return self.path


@pytest.mark.parametrize("form", [str, os.fsencode, Path, Folder, lambda p: Folder(os.fsencode(p))],
                         ids=["str", "bytes", "Path", "PathLike-str", "PathLike-bytes"])
def test_discover_takes_every_form_of_path(bin_dir: Path, form: Callable[[str], object]) -> None:
    found = kvcore.discover(form(str(bin_dir)))  # type: ignore[arg-type]
    assert [d.camera_number for d in found] == [200001, 100001]


def test_discover_in_a_folder_without_serial_libraries_finds_nothing(tmp_path: Path) -> None:
    assert kvcore.discover(tmp_path) == []


@pytest.mark.parametrize("folder", ["bad\0folder", b"bad\0folder"])
def test_directory_with_nul_is_refused(folder: str | bytes) -> None:
    with pytest.raises(ValueError, match="NUL"):
        kvcore.discover(folder)


def test_baud_rate_round_trip() -> None:
    before = kvcore.baud_rate()
    try:
        kvcore.set_baud_rate(kvcore.BaudRate.B115200)
        assert kvcore.baud_rate() is kvcore.BaudRate.B115200
    finally:
        kvcore.set_baud_rate(before)
