#!/usr/bin/env python3
"""Draws Serilist's pictures: the program icon (a Camera Link frame grabber card) and the
16 x 16 picture in front of every list row (a library file with a chip on it).

    draw_pictures.py OUTPUT_DIR   writes OUTPUT_DIR/Serilist.ico and OUTPUT_DIR/SerialDll.bmp

The build runs it, so the pictures are made from this file and never stored as binaries.
Only the standard library is used.
"""
import os
import struct
import sys

# The row picture's background: the list view's image list treats this colour as transparent.
ROW_TRANSPARENT = (192, 192, 192)
# Samples per pixel edge for the icon's anti-aliased edges.
SUPERSAMPLE = 4


def rounded_rect_cover(x, y, box, radius):
    """True if the point (x, y) lies in the rectangle box = (x0, y0, x1, y1) with round corners."""
    x0, y0, x1, y1 = box
    if x < x0 or x >= x1 or y < y0 or y >= y1:
        return False
    cx = min(max(x, x0 + radius), x1 - radius)
    cy = min(max(y, y0 + radius), y1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def card_shapes():
    """The frame grabber card on a unit square, painted in order: (box, corner radius, RGB)."""
    shapes = []
    # Gold edge fingers below the board, drawn first so the board overlaps their tops.
    for i in range(5):
        left = 0.32 + i * 0.12
        shapes.append(((left, 0.70, left + 0.07, 0.90), 0.0, (214, 170, 40)))
    shapes.append(((0.08, 0.16, 0.96, 0.80), 0.06, (22, 96, 52)))     # board outline
    shapes.append(((0.11, 0.19, 0.93, 0.77), 0.04, (38, 140, 74)))    # board
    shapes.append(((0.46, 0.30, 0.80, 0.62), 0.02, (30, 30, 36)))     # the chip
    shapes.append(((0.51, 0.35, 0.60, 0.44), 0.02, (90, 90, 104)))    # its mark
    shapes.append(((0.02, 0.24, 0.30, 0.66), 0.03, (60, 64, 72)))     # Camera Link connector
    shapes.append(((0.06, 0.33, 0.24, 0.57), 0.01, (170, 176, 186)))  # its socket
    return shapes


def draw_icon_image(size):
    """One icon image as rows of (r, g, b, a), top row first, anti-aliased by supersampling."""
    shapes = card_shapes()
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    colour = None
                    for box, radius, rgb in shapes:
                        if rounded_rect_cover(x, y, box, radius):
                            colour = rgb
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            if a:
                row.append((r // a, g // a, b // a, a * 255 // (n * n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def icon_dib(rows):
    """A 32-bit icon image as stored in an .ico file: BITMAPINFOHEADER of double height, the
    colour rows bottom-up with alpha, then the 1-bit AND mask (set where fully transparent)."""
    size = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + pixels + mask


def write_icon(path, sizes):
    images = [icon_dib(draw_icon_image(s)) for s in sizes]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        # Width and height 0 would mean 256; the sizes here are all smaller.
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    with open(path, 'wb') as f:
        f.write(out)


ROW_PICTURE = (
    "..########......",
    "..#wwwwww#f#....",
    "..#wwwwww#ff#...",
    "..#wwwwww#fff#..",
    "..#wwwwww#####..",
    "..#wwwwwwwwww#..",
    "..#wwwwwwwwww#..",
    "..#wwggggggww#..",
    "..#wyggddggyw#..",
    "..#wwggddggww#..",
    "..#wyggggggyw#..",
    "..#wwggggggww#..",
    "..#wyggggggyw#..",
    "..#wwggggggww#..",
    "..#wwwwwwwwww#..",
    "..############..",
)
ROW_COLOURS = {
    '.': ROW_TRANSPARENT,
    '#': (64, 64, 72),     # outline
    'w': (255, 255, 255),  # paper
    'f': (208, 212, 220),  # folded corner
    'g': (38, 140, 74),    # chip
    'd': (22, 96, 52),     # chip mark
    'y': (214, 170, 40),   # pins
}


def draw_row_picture():
    """The 16 x 16 row picture: a page with a folded corner and a chip, on the transparent grey.
    Hard edges only: a blend with the grey would show as a grey fringe on a white list."""
    return [[ROW_COLOURS[c] for c in line] for line in ROW_PICTURE]


def write_bmp(path, px):
    """A bottom-up 24-bit BMP with rows padded to four bytes."""
    height = len(px)
    width = len(px[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(px):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        data += line
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(data), 0, 0, 14 + len(info))
    with open(path, 'wb') as f:
        f.write(header + info + data)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write('usage: draw_pictures.py OUTPUT_DIR\n')
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_icon(os.path.join(out, 'Serilist.ico'), [48, 32, 24, 16])
    write_bmp(os.path.join(out, 'SerialDll.bmp'), draw_row_picture())
    return 0


if __name__ == '__main__':
    sys.exit(main())
