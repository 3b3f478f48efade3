#!/usr/bin/env python3
"""png_to_ico.py IN.png OUT.ico

Writes the program icon of tessevar.exe from the desktop icon: one image,
stored as a device-independent bitmap with 24 bits per pixel (no alpha) and
an all-opaque mask. Takes an 8-bit RGB or RGBA PNG without interlace; the
alpha of an RGBA file is dropped. Standard library only, so it runs wherever
the build does:

    python3 scripts/png_to_ico.py data/tessevar.png src/ui/win32/tessevar.ico
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace:
        sys.exit(f"{path}: only 8-bit RGB or RGBA without interlace")
    channels = 3 if colour_type == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                row[i] = (row[i] + predictor) & 0xFF
        rows.append([tuple(row[x * channels:x * channels + 3]) for x in range(width)])
        previous = row
    return width, height, rows


def icon_bytes(width, height, rows):
    # The bitmap lies bottom-up, blue-green-red, rows padded to 4 bytes; the
    # header's height counts the colour rows and the mask's together.
    colour_stride = (width * 3 + 3) & ~3
    mask_stride = ((width + 31) // 32) * 4
    colours = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for red, green, blue in row:
            line += bytes((blue, green, red))
        colours += line + bytes(colour_stride - len(line))
    mask = bytes(mask_stride * height)  # 0 everywhere: every pixel opaque
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 24, 0, len(colours) + len(mask), 0, 0, 0, 0)
    image = info + colours + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    # A size of 256 is written as 0; ours fit a byte.
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    width, height, rows = read_png(sys.argv[1])
    with open(sys.argv[2], "wb") as out:
        out.write(icon_bytes(width, height, rows))


if __name__ == "__main__":
    main()
