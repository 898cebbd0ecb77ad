"""Walks the directories of a little-endian TIFF or BigTIFF from the file's own bytes: a reader
of its own beside tifffile and tiffinfo, which checks what they take for granted (where each
directory starts, that the chain ends) and reads only the directories of a file of any size."""

from __future__ import annotations

import struct
from dataclasses import dataclass
from pathlib import Path


@dataclass
class Directory:
    offset: int
    entries: dict[int, tuple[int, int, int]]  # tag: (type, count, value or offset of the values)


def directories(path: Path) -> list[Directory]:
    found: list[Directory] = []
    with path.open("rb") as file:
        size = file.seek(0, 2)
        file.seek(0)
        header = file.read(16)
        big = header[:4] == b"II+\0"
        if not big and header[:4] != b"II*\0":
            raise ValueError(f"{path} is no little-endian TIFF")
        offset = struct.unpack("<Q", header[8:16])[0] if big else struct.unpack("<I", header[4:8])[0]
        count_format, entry_format, entry_size, next_format = (
            ("<Q", "<HHQQ", 20, "<Q") if big else ("<H", "<HHII", 12, "<I"))
        while offset != 0:
            if offset >= size or any(d.offset == offset for d in found):
                raise ValueError(f"directory at {offset} is outside the file or seen before")
            file.seek(offset)
            count = struct.unpack(count_format, file.read(struct.calcsize(count_format)))[0]
            entries = {}
            for _ in range(count):
                tag, kind, number, value = struct.unpack(entry_format, file.read(entry_size))
                entries[tag] = (kind, number, value)
            found.append(Directory(offset, entries))
            offset = struct.unpack(next_format, file.read(struct.calcsize(next_format)))[0]
    return found
