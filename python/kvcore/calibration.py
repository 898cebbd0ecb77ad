"""What a camera's calibration file holds, read the way the driver reads it.

The driver corrects with an empty map when the file lacks the map a correction asks for (a black
frame for a missing gain map) and reports success. :class:`kvcore.Correction` reads the file's
table of contents here first, so that it can refuse such a correction and say what the file holds.
Only record headers are read; the maps themselves stay on disk.
"""

from __future__ import annotations

import dataclasses
import os
import struct
import sys
from typing import BinaryIO, Callable, Mapping, Optional

from .enums import CorrectionFlag

# The driver builds paths in buffers of 260 bytes, the terminating zero included.
PATH_LIMIT = 259

_FILE_HEADER_SIZE = 16
_RECORD_HEADER = struct.Struct("<IiIII")  # type, data length, item count, item size, bits per value
_RECORD_HEADER_SIZE = 32
_LAST_VALID_TYPE = 21  # the driver's scan stops at the first record of another type
_RECORD_TYPES = {CorrectionFlag.OFFSET: 1, CorrectionFlag.GAIN: 2}
_BYTES_PER_VALUE = {CorrectionFlag.OFFSET: 1, CorrectionFlag.GAIN: 2}
_MAP_NAMES = {CorrectionFlag.OFFSET: "offset", CorrectionFlag.GAIN: "gain"}
_UNEXPANDED_WIDTHS = (9, 11, 13, 14, 15)  # packed widths the driver reads but stores nothing of

RegistryReader = Callable[[str, str], Optional[str]]


def file_name(camera_number: int) -> str:
    """The driver's name for a camera's calibration file."""
    if camera_number < 1_000_000:
        return f"vemto_tq_{camera_number:08d}.dat"
    return (f"vemto_{camera_number // 100_000_000:02d}_{camera_number // 10_000 % 10_000:04d}_"
            f"{camera_number % 10_000:04d}.dat")


def _read_registry(key: str, value: str) -> Optional[str]:
    if sys.platform != "win32":
        return None
    import winreg

    try:
        with winreg.OpenKey(winreg.HKEY_LOCAL_MACHINE, key, 0, winreg.KEY_READ | winreg.KEY_WOW64_64KEY) as handle:
            text, _ = winreg.QueryValueEx(handle, value)
    except OSError:
        return None
    return text if isinstance(text, str) else None


def _append_folder(folder: str, tail: str) -> str:
    return folder + tail if folder.endswith("\\") else f"{folder}\\{tail}"


def calibration_directory(platform: str = sys.platform, environ: Mapping[str, str] = os.environ,
                          registry: RegistryReader = _read_registry,
                          exists: Callable[[str], bool] = os.path.exists) -> str:
    """The folder the driver takes calibration files from, found as the driver finds it (anew on
    every file access): see :func:`search_order`."""
    if platform != "win32":
        common = environ.get("ZORCOMMON", "")
        return f"{common}/CameraFiles" if common else "/usr/local/share/ZOR/CameraFiles"
    configured = registry(r"Software\ZOR\Halvex", "CalibrationFileDirectory")
    if configured and exists(configured):
        return configured[:-1] if configured.endswith("\\") else configured
    if "ZORCOMMON" in environ:
        return _append_folder(environ["ZORCOMMON"], "CameraFiles")
    system = _append_folder(environ.get("SystemRoot", r"C:\Windows"), "System32")
    documents = registry(r"SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders", "Common Documents")
    if documents is None:
        return system
    folder = _append_folder(documents, r"ZOR\CameraFiles")
    return folder if exists(folder) else system


def search_order(platform: str = sys.platform) -> str:
    """Where the driver looks for calibration files on a platform, in words."""
    if platform == "win32":
        return (r"the registry value HKEY_LOCAL_MACHINE\Software\ZOR\Halvex CalibrationFileDirectory when that "
                r"folder exists, else %ZORCOMMON%\CameraFiles, else <Common Documents>\ZOR\CameraFiles when it "
                r"exists, else the system directory")
    return "$ZORCOMMON/CameraFiles, else /usr/local/share/ZOR/CameraFiles"


def calibration_path(camera_number: int, platform: str = sys.platform) -> str:
    """The full path of a camera's calibration file, as the driver builds it."""
    separator = "\\" if platform == "win32" else "/"
    return f"{calibration_directory(platform)}{separator}{file_name(camera_number)}"


@dataclasses.dataclass(frozen=True)
class MapItems:
    """Map items ``first`` to ``stop - 1`` of one kind, all taken from one record of the file."""

    first: int
    stop: int
    item_size: int
    bits_per_value: int

    def bytes_filled(self, map_bytes: int) -> int:
        """How many bytes of a map of map_bytes the driver fills from one of these items."""
        if self.bits_per_value in (10, 12):  # packed: 4 values in 5 bytes, or 2 in 3; 16-bit words out
            group_bytes, group_values = (5, 4) if self.bits_per_value == 10 else (3, 2)
            groups = min(map_bytes // 2 // group_values, self.item_size // group_bytes)
            return groups * group_values * 2
        if self.bits_per_value in _UNEXPANDED_WIDTHS:
            return 0
        return min(self.item_size, map_bytes)


@dataclasses.dataclass(frozen=True)
class CalibrationFile:
    """The table of contents of one calibration file.

    path: where the driver looks for it.
    problem: "" when the driver takes maps from the file; else why it takes none ("does not
    exist", "is not a calibration file ...").
    offset_maps, gain_maps: the items of each kind, in the records the driver takes them from.
    """

    path: str
    problem: str
    offset_maps: tuple[MapItems, ...] = ()
    gain_maps: tuple[MapItems, ...] = ()

    @classmethod
    def of_camera(cls, camera_number: int) -> CalibrationFile:
        """The calibration file of a camera number, where the driver looks for it now."""
        return cls.read(calibration_path(camera_number))

    @classmethod
    def read(cls, path: str | os.PathLike[str]) -> CalibrationFile:
        """Reads the record headers of the file at path."""
        text = os.fspath(path)
        if len(os.fsencode(text)) > PATH_LIMIT:
            return cls(text, f"is a path longer than the {PATH_LIMIT} bytes the driver takes")
        try:
            with open(text, "rb") as file:
                return _read_contents(text, file)
        except FileNotFoundError:
            return cls(text, "does not exist")
        except OSError as error:
            return cls(text, f"cannot be read ({error.strerror or error})")

    def items(self, kind: CorrectionFlag) -> tuple[MapItems, ...]:
        """The offset (``CorrectionFlag.OFFSET``) or gain (``CorrectionFlag.GAIN``) map items."""
        return self.offset_maps if kind == CorrectionFlag.OFFSET else self.gain_maps

    def map_problem(self, kind: CorrectionFlag, index: int, pixels: int) -> str:
        """"" when the file gives the driver map item index of kind whole for a sensor of pixels
        pixels; else what is wrong, such as "holds no gain map 5"."""
        name = _MAP_NAMES[kind]
        if self.problem:
            return self.problem
        found = next((items for items in self.items(kind) if items.first <= index < items.stop), None)
        if found is None:
            return f"holds no {name} map {index}"
        map_bytes = pixels * _BYTES_PER_VALUE[kind]
        filled = found.bytes_filled(map_bytes)
        if filled == map_bytes:
            return ""
        if found.bits_per_value in _UNEXPANDED_WIDTHS:
            return f"holds {name} map {index} packed in {found.bits_per_value} bits, a form the driver cannot expand"
        return (f"holds {name} map {index} for another sensor: it fills {filled} of the {map_bytes} bytes of this "
                f"sensor's map")

    def describe(self) -> str:
        """What the file holds in words, such as "offset maps 0-1 and no gain map"."""
        if self.problem:
            return "no maps"
        return " and ".join(_describe_items(_MAP_NAMES[kind], self.items(kind)) for kind in _MAP_NAMES)


def _describe_items(name: str, items: tuple[MapItems, ...]) -> str:
    spans: list[list[int]] = []
    for each in items:  # records supply ascending, adjoining spans: join them
        if spans and spans[-1][1] == each.first:
            spans[-1][1] = each.stop
        else:
            spans.append([each.first, each.stop])
    if not spans:
        return f"no {name} map"
    if spans == [[0, 1]]:
        return f"{name} map 0"
    return f"{name} maps " + ", ".join(f"{a}" if b == a + 1 else f"{a}-{b - 1}" for a, b in spans)


def _read_contents(path: str, file: BinaryIO) -> CalibrationFile:
    size = file.seek(0, os.SEEK_END)
    file.seek(0)
    header = file.read(_FILE_HEADER_SIZE)
    if len(header) < _FILE_HEADER_SIZE or header[:7].upper() != b"ZOR-CCF" or header[7] != 0:
        return CalibrationFile(path, "is not a calibration file (it does not begin with ZOR-CCF)")

    # Item n of a kind comes from the first record of its type with more than n items that lie
    # inside its data: as records are read in order, each one supplies the items beyond the reach
    # of the records before it.
    found: dict[CorrectionFlag, list[MapItems]] = {kind: [] for kind in _RECORD_TYPES}
    reach = {kind: 0 for kind in _RECORD_TYPES}
    position, first_type = _FILE_HEADER_SIZE, None
    while size - position >= _RECORD_HEADER_SIZE:
        file.seek(position)
        raw = file.read(_RECORD_HEADER_SIZE)
        if len(raw) < _RECORD_HEADER_SIZE:
            break
        record_type, data_length, item_count, item_size, bits = _RECORD_HEADER.unpack_from(raw)
        data_start = position + _RECORD_HEADER_SIZE
        if data_length < 0 or data_length > size - data_start:
            break  # the driver cannot step over this record: nothing behind it counts
        if first_type is None:
            first_type = record_type
        for kind, wanted in _RECORD_TYPES.items():
            if record_type != wanted:
                continue
            inside = item_count if item_size == 0 else min(item_count, data_length // item_size)
            if inside > reach[kind]:
                found[kind].append(MapItems(reach[kind], inside, item_size, bits))
                reach[kind] = inside
        position = data_start + data_length
    if first_type is None or not 1 <= first_type <= _LAST_VALID_TYPE:
        # The driver sets up maps only for a file whose first record it can read.
        return CalibrationFile(path, "holds no record the driver reads")
    return CalibrationFile(path, "", tuple(found[CorrectionFlag.OFFSET]), tuple(found[CorrectionFlag.GAIN]))
