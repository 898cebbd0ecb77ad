"""Process-wide driver calls: the version, discovery and the preferred baud rate."""

from __future__ import annotations

import dataclasses
import os

from . import _native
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


def discover(directory: str | os.PathLike[str] | None = None) -> list[CameraDescriptor]:
    """Discovers every camera on every port of every Camera Link serial library of directory.

    directory: a folder of serial libraries (``clser*.dll``; on Linux ``clser*.so`` and
    ``libclser*.so``), or None for the machine's Camera Link serial directory. Discovery
    replaces the driver's list of the last discovery, which :class:`Camera` opens from. An
    empty list when no camera answers.
    """
    return [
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


def baud_rate() -> BaudRate:
    """The baud-rate code that discovery and camera open try first (NONE: no preference)."""
    return BaudRate(_native.get_system_parameter(SystemParameter.BAUD_RATE))


def set_baud_rate(code: BaudRate | int) -> None:
    """Sets the baud-rate code that discovery and camera open try first, for this process.

    Raises :class:`kvcore.InvalidValue` for a non-zero code without a rate in its low 8 bits.
    """
    _native.set_system_parameter(SystemParameter.BAUD_RATE, int(code))


def library_path() -> str:
    """The file the driver library was loaded from (loading it if that has not happened yet)."""
    return _native.library_path()
