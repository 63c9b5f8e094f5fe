#!/usr/bin/env python3
"""Writes a Windows icon file (.ico) whose images are the given PNG files, as Windows Vista and
later read them: one directory entry per size, each image the PNG's bytes unchanged."""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    """Width and height from the PNG's header chunk, which must come first."""
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"make_ico.py: {name} is not a PNG file")
    return struct.unpack(">II", data[16:24])


def ico(images):
    """The icon file of (width, height, png bytes), smallest first as Windows lists them."""
    images = sorted(images)
    header = struct.pack("<HHH", 0, 1, len(images))  # reserved, type 1 = icon, count
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for width, height, data in images:
        # A side of 256 is written as 0; the colour count 0 and 32 bits a pixel say "true colour".
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                               offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: make_ico.py OUT.ico IMAGE.png...")
    images, sides = [], set()
    for name in sys.argv[2:]:
        with open(name, "rb") as f:
            data = f.read()
        width, height = png_size(data, name)
        if not 1 <= width <= 256 or not 1 <= height <= 256:
            sys.exit(f"make_ico.py: {name} is {width} x {height}; an icon holds up to 256 x 256")
        if (width, height) in sides:
            sys.exit(f"make_ico.py: two images of {width} x {height}")
        sides.add((width, height))
        images.append((width, height, data))
    with open(sys.argv[1], "wb") as f:
        f.write(ico(images))


main()
