"""The only module that touches ctypes: the driver's 19 functions with their C types, one lock
around every call but those of the correction handles, and the translation of status codes into
exceptions.

Every wrapper takes and returns plain Python values or numpy arrays; integers are range-checked
here because ctypes silently cuts an int that does not fit its C type to another value.
Handles are the driver's pointers as ints.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import operator
import os
import sys
import threading
from typing import Any, Callable, Optional, Union

import numpy as np
import numpy.typing as npt

from . import _library
from .errors import LibraryNotFoundError, error_for

# The driver's discovery and camera calls share one state record without synchronisation: every
# such call of this package holds this lock, so any number of Python threads may use the package;
# each of those calls waits for the one before it. Reentrant, so that the objects can hold it
# across their own check-then-call sequences. The image calls (image_...) do not take it: the
# driver lets distinct correction handles work on distinct threads at once, and each Correction
# keeps one thread at a time on its own handle with a lock of its own.
LOCK = threading.RLock()

# Narrow strings: the ANSI code page on Windows, the file-system encoding elsewhere.
_TEXT_ENCODING = "mbcs" if sys.platform == "win32" else "utf-8"

_u16 = ctypes.c_uint16
_u32 = ctypes.c_uint32
_i32 = ctypes.c_int32
_ptr = ctypes.c_void_p
_u16p = ctypes.POINTER(ctypes.c_uint16)
_u32p = ctypes.POINTER(ctypes.c_uint32)
_i32p = ctypes.POINTER(ctypes.c_int32)


class CameraDescriptorStruct(ctypes.Structure):
    """KvCameraDescriptor: 180 bytes, every field 4 bytes wide, so no padding."""

    _fields_ = [
        ("structSize", _u32),
        ("isOpen", _u32),
        ("cameraKey", _u32),
        ("sensorClass", _u32),
        ("sensorVariant", _u32),
        ("modelCode", _u32),
        ("cameraNumber", _u32),
        ("configCode", _u32),
        ("grabberTag", _u32),
        ("width", _u32),
        ("height", _u32),
        ("firmwareVersion", _u32),
        ("class1Flag", _u32),
        ("portIdentifier", ctypes.c_char * 128),
    ]


assert ctypes.sizeof(CameraDescriptorStruct) == 180

# Return type is KvStatus (int32) for all of them.
_PROTOTYPES: dict[str, list[Any]] = {
    "KvGetVersion": [_u16p, _u16p],
    "KvLoadDriver": [],
    "KvUnloadDriver": [],
    "KvGetSystemParameter": [_i32, _i32p],
    "KvSetSystemParameter": [_i32, _i32],
    "KvEnumCameras": [ctypes.c_char_p, ctypes.POINTER(CameraDescriptorStruct), _u32p],
    "KvOpenCamera": [_u32, ctypes.POINTER(_ptr)],
    "KvCloseCamera": [_ptr],
    "KvGetCameraInfo": [_ptr, _i32, _i32p, _i32p],
    "KvGetParameterAttribute": [_ptr, _u32, _u32p, _u32p],
    "KvGetParameter": [_ptr, _u32, _ptr, _u32p],
    "KvSetParameter": [_ptr, _i32, _u32, _u32],
    "KvSendCommand": [_ptr, _i32],
    "KvGetStatus": [_ptr, _i32p],
    "KvReadWriteEEPROM": [_ptr, _i32, _ptr, _i32],
    "KvImageOpen": [_u32, _i32, ctypes.POINTER(_ptr)],
    "KvImageClose": [_ptr],
    "KvImageCorrectData": [_ptr, _ptr, _ptr, _u32, _u32, _u32, _u32, _u32, _u32, _u32, _u32, _i32],
    "KvImageGetCorrectionBuffer": [_ptr, _u32, _u32, _ptr, _u32],
}


class _Driver:
    """The loaded library with every function bound to its prototype."""

    def __init__(self, library: ctypes.CDLL) -> None:
        for name, argtypes in _PROTOTYPES.items():
            try:
                function = getattr(library, name)
            except AttributeError:
                raise LibraryNotFoundError(
                    [(library._name, f"loads but does not export {name}: not the Kvcore driver")]
                ) from None
            function.argtypes = argtypes
            function.restype = _i32
            setattr(self, name, function)
        self.path = _loaded_file(library, self.KvGetVersion)

    def __getattr__(self, name: str) -> Callable[..., int]:  # the bound functions, for mypy
        raise AttributeError(name)


class _DlInfo(ctypes.Structure):
    _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", _ptr), ("dli_sname", ctypes.c_char_p),
                ("dli_saddr", _ptr)]


def _loaded_file(library: ctypes.CDLL, function: Any) -> str:
    """The absolute path of the file the library was loaded from, also when the system's search
    found it by a bare name."""
    if sys.platform == "win32":
        buffer = ctypes.create_unicode_buffer(32768)
        if ctypes.windll.kernel32.GetModuleFileNameW(ctypes.c_void_p(library._handle), buffer, len(buffer)):
            return buffer.value
        return os.path.abspath(library._name)
    # dladdr names the object a loaded address belongs to, as the loader opened it.
    dladdr = getattr(ctypes.CDLL(None), "dladdr", None)
    info = _DlInfo()
    if dladdr is not None:
        dladdr.argtypes = [_ptr, ctypes.POINTER(_DlInfo)]
        dladdr.restype = ctypes.c_int
        if dladdr(ctypes.cast(function, _ptr), ctypes.byref(info)) and info.dli_fname:
            return os.path.abspath(os.fsdecode(info.dli_fname))
    return os.path.abspath(library._name)


_driver: Optional[_Driver] = None


def _find_system(name: str) -> Optional[str]:
    if sys.platform == "win32":
        # Python no longer searches PATH for bare DLL names; find_library still does.
        return ctypes.util.find_library(name)
    return name  # dlopen searches LD_LIBRARY_PATH, the run path and the ld.so cache itself


def driver() -> _Driver:
    """The driver, loaded on first use (under the lock; once loaded, without it)."""
    global _driver
    if _driver is not None:
        return _driver
    with LOCK:
        if _driver is None:
            _driver = _Driver(_library.load_library(ctypes.CDLL, _find_system))
        return _driver


def library_path() -> str:
    """The absolute path of the driver's file."""
    return driver().path


def _check(status: int, function: str, detail: str = "") -> None:
    if status != 0:
        raise error_for(status, function, detail)


def _unsigned(name: str, value: int) -> int:
    if type(value) is int and 0 <= value <= 0xFFFFFFFF:
        return value  # the common case, without the cost of operator.index on every argument
    value = operator.index(value)
    if not 0 <= value <= 0xFFFFFFFF:
        raise ValueError(f"{name} must lie in 0 .. 4294967295, not {value}")
    return value


def _signed(name: str, value: int) -> int:
    if type(value) is int and -0x80000000 <= value <= 0x7FFFFFFF:
        return value
    value = operator.index(value)
    if not -0x80000000 <= value <= 0x7FFFFFFF:
        raise ValueError(f"{name} must lie in -2147483648 .. 2147483647, not {value}")
    return value


def address(array: npt.NDArray[Any]) -> int:
    """The address of an array's first element (a read-only memmap's too)."""
    return int(array.__array_interface__["data"][0])


# ---- Driver ----


def get_version() -> tuple[int, int]:
    major, minor = _u16(0), _u16(0)
    with LOCK:
        _check(driver().KvGetVersion(ctypes.byref(major), ctypes.byref(minor)), "KvGetVersion")
    return major.value, minor.value


def get_system_parameter(identifier: int) -> int:
    value = _i32(0)
    with LOCK:
        status = driver().KvGetSystemParameter(_signed("id", identifier), ctypes.byref(value))
    _check(status, "KvGetSystemParameter")
    return value.value


def set_system_parameter(identifier: int, value: int) -> None:
    with LOCK:
        status = driver().KvSetSystemParameter(_signed("id", identifier), _signed("value", value))
    _check(status, "KvSetSystemParameter")


def unload_driver() -> None:
    with LOCK:
        _check(driver().KvUnloadDriver(), "KvUnloadDriver")


# ---- Discovery ----


Directory = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def _encode_directory(directory: Directory) -> bytes:
    path = os.fspath(directory)
    if (isinstance(path, str) and "\0" in path) or (isinstance(path, bytes) and b"\0" in path):
        raise ValueError(f"directory {path!r} contains a NUL character")
    if sys.platform != "win32":
        return os.fsencode(path)  # bytes stay as given: Linux file names are bytes
    text = os.fsdecode(path)  # Python's bytes paths on Windows are UTF-8; the driver takes ANSI
    try:
        return text.encode(_TEXT_ENCODING, "strict")
    except UnicodeEncodeError:
        raise ValueError(f"directory {text!r} cannot be written in the ANSI code page") from None


def decode_text(raw: bytes) -> str:
    return raw.split(b"\0", 1)[0].decode(_TEXT_ENCODING, "replace")


# Room for every camera a machine plausibly has in the first discovery.
FIRST_ROOM = 256


def enum_cameras(directory: Directory | None) -> list[dict[str, Any]]:
    """Every descriptor of one discovery, as dicts of the C field names."""
    encoded = None if directory is None else _encode_directory(directory)
    # The driver fills at most the room given and says how many it copied: a full array means
    # there may be more, and discovery runs again with twice the room (it starts over each
    # time, so the result is whole).
    capacity = FIRST_ROOM
    while True:
        cameras = (CameraDescriptorStruct * capacity)()
        count = _u32(capacity)
        with LOCK:
            status = driver().KvEnumCameras(encoded, cameras, ctypes.byref(count))
        _check(status, "KvEnumCameras")
        if count.value < capacity:
            break
        capacity *= 2
    return [{name: getattr(d, name) for name, _ in CameraDescriptorStruct._fields_} for d in cameras[: count.value]]


# ---- Camera session (callers hold LOCK across their own check of the handle and the call) ----


def open_camera(key: int) -> int:
    handle = _ptr()
    with LOCK:
        status = driver().KvOpenCamera(_unsigned("key", key), ctypes.byref(handle))
    _check(status, "KvOpenCamera", f"camera key {key}")
    assert handle.value is not None
    return handle.value


def close_camera(handle: int) -> None:
    with LOCK:
        _check(driver().KvCloseCamera(handle), "KvCloseCamera")


def get_camera_info(handle: int, item: int) -> int:
    value, value2 = _i32(0), _i32(0)
    with LOCK:
        status = driver().KvGetCameraInfo(handle, _signed("item", item), ctypes.byref(value), ctypes.byref(value2))
    _check(status, "KvGetCameraInfo")
    return value.value


def get_parameter_range(handle: int, parameter: int) -> tuple[int, int]:
    low, high = _u32(0), _u32(0)
    with LOCK:
        status = driver().KvGetParameterAttribute(
            handle, _unsigned("parameter", parameter), ctypes.byref(low), ctypes.byref(high)
        )
    _check(status, "KvGetParameterAttribute")
    return low.value, high.value


def get_parameter(handle: int, parameter: int) -> int:
    value = _u32(0)
    with LOCK:
        status = driver().KvGetParameter(handle, _unsigned("parameter", parameter), ctypes.byref(value), None)
    _check(status, "KvGetParameter")
    return value.value


def get_parameter_bytes(handle: int, parameter: int, out: npt.NDArray[np.uint8]) -> None:
    """Reads a parameter given as a buffer (the row mask) into out, a contiguous uint8 array."""
    with LOCK:
        status = driver().KvGetParameter(handle, _unsigned("parameter", parameter), address(out), None)
    _check(status, "KvGetParameter")


def set_parameter(handle: int, parameter: int, value: int) -> None:
    with LOCK:
        status = driver().KvSetParameter(handle, _signed("parameter", parameter), _unsigned("value", value), 0)
    _check(status, "KvSetParameter")


def set_parameter_bytes(handle: int, parameter: int, buffer: npt.NDArray[np.uint8]) -> None:
    """Sets a parameter given as a buffer: its address goes as the high and low 32 bits."""
    where = address(buffer)
    with LOCK:
        status = driver().KvSetParameter(
            handle, _signed("parameter", parameter), where & 0xFFFFFFFF, where >> 32
        )
    _check(status, "KvSetParameter")


def send_command(handle: int, command: int) -> None:
    with LOCK:
        status = driver().KvSendCommand(handle, _signed("command", command))
    _check(status, "KvSendCommand")


def get_status(handle: int) -> int:
    value = _i32(0)
    with LOCK:
        status = driver().KvGetStatus(handle, ctypes.byref(value))
    _check(status, "KvGetStatus")
    return value.value


EEPROM_BLOCK_SIZE = 512  # the information block
EEPROM_READ_SIZE = 504  # what a read delivers


def read_eeprom(handle: int) -> bytes:
    block = ctypes.create_string_buffer(EEPROM_BLOCK_SIZE)
    with LOCK:
        status = driver().KvReadWriteEEPROM(handle, 0, ctypes.addressof(block), EEPROM_BLOCK_SIZE)
    _check(status, "KvReadWriteEEPROM")
    return block.raw[:EEPROM_READ_SIZE]


def write_eeprom(handle: int, data: bytes) -> None:
    block = ctypes.create_string_buffer(bytes(data), max(len(data), 1))
    with LOCK:
        status = driver().KvReadWriteEEPROM(handle, 1, ctypes.addressof(block), _signed("length", len(data)))
    _check(status, "KvReadWriteEEPROM")


# ---- Image correction (no package lock: the caller keeps one thread at a time on a handle) ----


def image_open(camera_number: int, sensor_variant: int) -> int:
    handle = _ptr()
    status = driver().KvImageOpen(
        _unsigned("camera_number", camera_number), _signed("sensor_variant", sensor_variant), ctypes.byref(handle)
    )
    _check(status, "KvImageOpen")
    assert handle.value is not None
    return handle.value


def image_close(handle: int) -> None:
    _check(driver().KvImageClose(handle), "KvImageClose")


def image_correct(
    handle: int,
    raw: npt.NDArray[np.uint8],
    out: npt.NDArray[np.uint8],
    offset_index: int,
    gain_index: int,
    repair_row: int,
    window: tuple[int, int, int, int],
    flags: int,
    lower_rows_offset: int,
) -> None:
    """KvImageCorrectData on arrays whose shapes and layout the caller has checked."""
    correct_at(handle, address(raw), address(out),
               correction_arguments(offset_index, gain_index, repair_row, window, flags, lower_rows_offset))


def correction_arguments(offset_index: int, gain_index: int, repair_row: int, window: tuple[int, int, int, int],
                         flags: int, lower_rows_offset: int) -> tuple[int, ...]:
    """The nine values of KvImageCorrectData after the buffers, range-checked once for any number
    of frames."""
    left, top, width, height = window
    return (
        _unsigned("offset_index", offset_index),
        _unsigned("gain_index", gain_index),
        _unsigned("repair_row", repair_row),
        _unsigned("window left", left),
        _unsigned("window top", top),
        _unsigned("window width", width),
        _unsigned("window height", height),
        _unsigned("flags", flags),
        _signed("lower_rows_offset", lower_rows_offset),
    )


def correct_at(handle: int, raw: int, out: int, arguments: tuple[int, ...]) -> None:
    """KvImageCorrectData from the raw frame at address raw into the buffer at address out, with
    the values of correction_arguments. ctypes lets other threads run during the call."""
    status = (_driver or driver()).KvImageCorrectData(handle, raw, out, *arguments)
    if status != 0:
        raise error_for(status, "KvImageCorrectData")


def image_get_correction_buffer(handle: int, index: int, flags: int, out: npt.NDArray[Any]) -> None:
    status = driver().KvImageGetCorrectionBuffer(
        handle, _unsigned("index", index), _unsigned("flags", flags), address(out), _unsigned("length", out.nbytes)
    )
    _check(status, "KvImageGetCorrectionBuffer")
