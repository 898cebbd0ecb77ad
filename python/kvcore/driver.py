"""Process-wide driver calls: the version, discovery and the preferred baud rate."""

from __future__ import annotations

import dataclasses
import os

from pathlib import Path

from . import _library, _native
from .enums import BaudRate, SystemParameter


@dataclasses.dataclass(frozen=True)
class CameraDescriptor:
    """One camera found by :func:`discover` (the C ``KvCameraDescriptor``).

    ``key`` opens it (:class:`kvcore.Camera`); ``camera_number`` names its configuration and
    calibration files. ``width`` is the image width in pixels; raw frames of sensor variant 3
    carry ``reference_columns`` more bytes per row.
    """

    key: int
    sensor_class: int
    sensor_variant: int
    model_code: int
    camera_number: int
    config_code: int
    grabber_tag: int
    width: int
    height: int
    firmware_version: int
    class1_flag: bool
    port_identifier: str

    @property
    def reference_columns(self) -> int:
        """Reference bytes in front of every raw row: 32 on sensor variant 3, else 0."""
        return 32 if self.sensor_variant == 3 else 0


def version() -> tuple[int, int]:
    """The first two numbers of the driver library's version, as ``(major, minor)``."""
    return _native.get_version()


last_directory: str | bytes | os.PathLike[str] | os.PathLike[bytes] | None = None


def discover(directory: str | bytes | os.PathLike[str] | os.PathLike[bytes] | None = None) -> list[CameraDescriptor]:
    """Discovers every camera on every port of every Camera Link serial library of directory.

    directory: a folder of serial libraries (``clser*.dll``; on Linux ``clser*.so`` and
    ``libclser*.so``) as str, bytes or path object, such as :func:`simulated_serial_dir`; or
    None for the machine's Camera Link serial directory (Windows: the registry value
    ``HKEY_LOCAL_MACHINE\\Software\\cameralink`` ``CLSERIALPATH``; Linux: ``$CLSERIALPATH``,
    else ``/usr/local/lib/cameralink``). Discovery replaces the driver's list of the last
    discovery, which :class:`Camera` opens from. An empty list when no camera answers.

    Discovery opens every port and waits for each camera's answer: seconds on a large machine.
    Ctrl-C is taken when the driver returns, as for any call into a C library.
    """
    global last_directory
    found = [
        CameraDescriptor(
            key=d["cameraKey"],
            sensor_class=d["sensorClass"],
            sensor_variant=d["sensorVariant"],
            model_code=d["modelCode"],
            camera_number=d["cameraNumber"],
            config_code=d["configCode"],
            grabber_tag=d["grabberTag"],
            width=d["width"],
            height=d["height"],
            firmware_version=d["firmwareVersion"],
            class1_flag=bool(d["class1Flag"]),
            port_identifier=_native.decode_text(d["portIdentifier"]),
        )
        for d in _native.enum_cameras(directory)
    ]
    # A lost camera is looked for, and opened again, where the last discovery looked.
    last_directory = directory
    return found


def baud_rate() -> BaudRate:
    """The baud-rate code that discovery and camera open try first (NONE: no preference)."""
    return BaudRate(_native.get_system_parameter(SystemParameter.BAUD_RATE))


def set_baud_rate(code: BaudRate | int) -> None:
    """Sets the baud-rate code that discovery and camera open try first, for this process.

    Raises :class:`kvcore.InvalidValue` for a non-zero code without a rate in its low 8 bits.
    """
    _native.set_system_parameter(SystemParameter.BAUD_RATE, int(code))


def library_path() -> str:
    """The absolute path of the driver library's file in use (loading it if that has not
    happened yet), also when the system's search found it."""
    return _native.library_path()


def simulated_serial_dir() -> Path:
    """The folder of the simulated camera's serial library that the kit's wheels carry: a grabber
    with a class-2 camera on port 0 and a class-1 camera on port 1.
    ``kvcore.discover(kvcore.simulated_serial_dir())`` finds them, to try everything without a
    camera. FileNotFoundError for a copy of the package that carries no simulated camera."""
    return _library.simulated_serial_dir()
