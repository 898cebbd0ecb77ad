"""One exception hierarchy: every failed driver call raises a KvError subclass of its status.

Errors the package finds before it calls the driver are ordinary Python errors: TypeError for
a wrong array type, ValueError for a wrong shape, name or range, MissingMapError (a ValueError)
for a correction that asks for a map the calibration file does not hold, ClosedError for an
object used after close, and LibraryNotFoundError when no driver library loads.
"""

from __future__ import annotations

from typing import Sequence

from .enums import Status


class KvError(Exception):
    """A driver function returned a failure status.

    Attributes:
        code: the status (a :class:`Status`, usable as an int).
        name: the status's name in Kvcore.h, such as ``"KV_ERROR_INVALID_VALUE"``.
        function: the driver function that returned it, such as ``"KvSetParameter"``.
    """

    status: Status = Status.SUCCESS

    def __init__(self, code: int, function: str, detail: str = "") -> None:
        known = code in Status._value2member_map_
        self.code: int = Status(code) if known else code
        self.name = Status(code).c_name if known else "unknown status"
        self.function = function
        text = f"{function} failed with {self.name} ({int(code)})"
        super().__init__(f"{text}: {detail}" if detail else text)


class DeviceError(KvError):
    """The camera's serial port cannot be used, or a transfer failed."""

    status = Status.DEVICE


class CameraLostError(DeviceError):
    """The camera is lost: it no longer sends its information block with its own camera number
    (switched off, cable pulled, moved to another port, another camera on its port).

    A DeviceError, so code that catches those catches this too. :meth:`Camera.check` brings the
    camera back once it answers again.
    """


class InvalidArg(KvError):
    """An argument is missing or outside what the object allows (a window beyond the sensor)."""

    status = Status.INVALID_ARG


class NotFound(KvError):
    """No camera of the last discovery has the key, or its port gave no reference."""

    status = Status.NOT_FOUND


class InvalidHandle(KvError):
    """The handle is null."""

    status = Status.INVALID_HANDLE


class InvalidId(KvError):
    """Unknown or read-only parameter, unknown information item or command."""

    status = Status.INVALID_ID


class InvalidValue(KvError):
    """The value is out of range."""

    status = Status.INVALID_VALUE


class NotAvailable(KvError):
    """The quantity cannot be given for this camera or its present settings."""

    status = Status.NOT_AVAILABLE


class NoBuffer(KvError):
    """The requested correction map does not exist."""

    status = Status.NO_BUFFER


class BufferTooSmall(KvError):
    """The buffer is smaller than the map."""

    status = Status.BUFFER_TOO_SMALL


class NoMemory(KvError):
    """An object, map or work buffer could not be allocated."""

    status = Status.NO_MEMORY


_BY_STATUS: dict[int, type[KvError]] = {cls.status: cls for cls in KvError.__subclasses__()}


def error_for(code: int, function: str, detail: str = "") -> KvError:
    """The exception for a failure status returned by function."""
    # A code this package does not know (from a newer driver) is still a failure: the base class.
    return _BY_STATUS.get(code, KvError)(code, function, detail)


class ClosedError(ValueError):
    """The camera or correction object was closed; open a new one."""


class MissingMapError(ValueError):
    """A correction or map read asks for a map that the camera's calibration file does not give.

    The driver would report success and use an empty map (zeros: a black frame for a missing
    gain map) or the map it loaded before, so the package refuses instead.

    Attributes:
        path: the calibration file where the driver looks for it.
        held: what the file holds, in words ("offset maps 0-1 and no gain map").
    """

    def __init__(self, message: str, path: str, held: str) -> None:
        super().__init__(message)
        self.path = path
        self.held = held


class TruncatedRecordingWarning(UserWarning):
    """A raw recording's size is not a whole number of frames: its last frame is short (a download
    cut off) and is left out; the whole frames are there."""


class LibraryNotFoundError(OSError):
    """No driver library could be loaded.

    Attributes:
        tried: each place tried, with the reason it failed, in the order tried.
    """

    def __init__(self, tried: Sequence[tuple[str, str]]) -> None:
        self.tried = list(tried)
        lines = "\n".join(f"  {where}: {why}" for where, why in self.tried)
        super().__init__(f"the Kvcore driver library could not be loaded; tried:\n{lines}\n"
                         "Set the environment variable KVCORE_LIBRARY to the full path of the driver library "
                         "(libkvcore.so on Linux, Kvcore.dll on Windows), or install a wheel that carries it.")
