#!/usr/bin/env python3
"""xwd_to_png.py IN.xwd OUT.png

Turns a window dump of xwd (a TrueColor ZPixmap of 24 or 32 bits a pixel, as
Xvfb gives) into an 8-bit RGB PNG, for scripts/window-screenshot.sh.
Standard library only.
"""
import struct
import sys

from shrink_icon import png_bytes


def read_xwd(path):
    data = open(path, "rb").read()
    (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask,
     _bits_per_rgb, _colormap_entries, colours) = struct.unpack(">20I", data[:80])
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        sys.exit(f"{path}: only a ZPixmap of 24 or 32 bits a pixel")
    step = bits_per_pixel // 8
    start = header_size + colours * 12
    order = "little" if byte_order == 0 else "big"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = []
        for x in range(width):
            value = int.from_bytes(line[x * step:(x + 1) * step], order)
            row.append((channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask)))
        rows.append(row)
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows = read_xwd(sys.argv[1])
    with open(sys.argv[2], "wb") as out:
        out.write(png_bytes(rows))


if __name__ == "__main__":
    main()
