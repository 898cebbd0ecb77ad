"""Decodes the 8-bit greyscale PNG files the tools write (every row filter of the PNG standard),
checking each chunk's CRC: an independent reader of what kvtool and kvdemo write."""

from __future__ import annotations

import struct
import zlib


def unfilter(kind: int, row: bytes, above: bytes) -> bytearray:
    out = bytearray(len(row))
    for x, value in enumerate(row):
        left = out[x - 1] if x else 0
        up = above[x]
        up_left = above[x - 1] if x else 0
        if kind == 0:
            predictor = 0
        elif kind == 1:
            predictor = left
        elif kind == 2:
            predictor = up
        elif kind == 3:
            predictor = (left + up) // 2
        else:
            p = left + up - up_left
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
            predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
        out[x] = (value + predictor) & 0xFF
    return out


def decode(data: bytes) -> tuple[int, int, bytes]:
    """(width, height, pixels row after row)"""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if zlib.crc32(data[pos + 4:pos + 8 + length]) != struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]:
            raise ValueError("bad CRC in chunk %r" % kind)
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 0):
                raise ValueError("not 8-bit greyscale")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    pixels, above = bytearray(), bytearray(width)
    for y in range(height):
        row = raw[y * (width + 1):(y + 1) * (width + 1)]
        above = unfilter(row[0], row[1:], above)
        pixels += above
    return width, height, bytes(pixels)
