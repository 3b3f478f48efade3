#!/usr/bin/env python3
"""shrink_icon.py IN.png SIZE OUT.png

Writes a smaller copy of the desktop icon: each pixel of the new picture is
the average of the part of the old one it covers, weighted by area, so the
icon keeps its colours and reads the same in a menu of smaller icons. A
drawing is never made larger this way (larger icons must be drawn anew).
Writes 8-bit RGB, like the icon it reads. Standard library only:

    python3 scripts/shrink_icon.py data/tessevar.png 48 data/tessevar-48.png
"""
import struct
import sys
import zlib
from fractions import Fraction

from png_to_ico import read_png


def shrink(width, height, rows, size):
    # Covered lengths along one axis: for each new position, the old
    # positions it overlaps and by how much (exact fractions, no rounding
    # until the end).
    def weights(old, new):
        scale = Fraction(old, new)
        spans = []
        for i in range(new):
            start, end = i * scale, (i + 1) * scale
            span, x = [], int(start)
            while x < end:
                part = min(end, x + 1) - max(start, x)
                if part > 0:
                    span.append((x, part))
                x += 1
            spans.append(span)
        return spans

    across, down = weights(width, size), weights(height, size)
    area = Fraction(width, size) * Fraction(height, size)
    result = []
    for span_y in down:
        line = []
        for span_x in across:
            sums = [Fraction(0)] * 3
            for y, wy in span_y:
                for x, wx in span_x:
                    for c in range(3):
                        sums[c] += rows[y][x][c] * wy * wx
            line.append(tuple(int(s / area + Fraction(1, 2)) for s in sums))
        result.append(line)
    return result


def png_bytes(rows):
    height, width = len(rows), len(rows[0])

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    width, height, rows = read_png(sys.argv[1])
    size = int(sys.argv[2])
    if width != height or not 0 < size <= width:
        sys.exit(f"{sys.argv[1]}: a square picture of at least {size} pixels is needed")
    with open(sys.argv[3], "wb") as out:
        out.write(png_bytes(shrink(width, height, rows, size)))


if __name__ == "__main__":
    main()
