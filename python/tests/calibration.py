"""Calibration files written byte by byte, in the format the driver reads: a 16-byte header
("ZOR-CCF", two header words), then records of a 32-byte header (type, data length, item count,
item size, bits per value, 12 reserved bytes) followed by their items."""

from __future__ import annotations

import struct
from pathlib import Path

import numpy as np
import numpy.typing as npt

OFFSET_RECORD = 1  # items: one byte per sensor pixel
GAIN_RECORD = 2  # items: one 16-bit value per pixel, 1024 = gain 1


def file_name(camera_number: int) -> str:
    """The driver's name for the calibration file of a camera."""
    if camera_number < 1_000_000:
        return f"vemto_tq_{camera_number:08d}.dat"
    return f"vemto_{camera_number // 100_000_000:02d}_{camera_number // 10_000 % 10_000:04d}_{camera_number % 10_000:04d}.dat"


def record(record_type: int, items: list[npt.NDArray[np.generic]], bits_per_value: int) -> bytes:
    data = b"".join(np.ascontiguousarray(item).astype(item.dtype.newbyteorder("<")).tobytes() for item in items)
    return raw_record(record_type, data, len(items), len(data) // len(items), bits_per_value)


def raw_record(record_type: int, data: bytes, item_count: int, item_size: int, bits_per_value: int,
               data_length: int | None = None) -> bytes:
    """A record of any header, also one whose fields disagree with its data."""
    length = len(data) if data_length is None else data_length
    return struct.pack("<IiIII", record_type, length, item_count, item_size, bits_per_value) + b"\xa5" * 12 + data


def write_records(folder: Path, camera_number: int, records: list[bytes], magic: bytes = b"ZOR-CCF\0") -> Path:
    """Writes a file of the given records behind a header with the given magic."""
    path = folder / file_name(camera_number)
    path.write_bytes(magic + struct.pack("<II", 0x00010002, 0) + b"".join(records))
    return path


def write(folder: Path, camera_number: int, offsets: list[npt.NDArray[np.uint8]],
          gains: list[npt.NDArray[np.uint16]]) -> Path:
    """Writes offset and gain maps (stored whole, 8 and 16 bits per value) as items 0, 1, ...;
    a kind without items gets no record."""
    records = [record(OFFSET_RECORD, list(offsets), 8)] if offsets else []
    records += [record(GAIN_RECORD, list(gains), 16)] if gains else []
    return write_records(folder, camera_number, records)
