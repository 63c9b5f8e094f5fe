"""Reads the pixels of a PNG file as (red, green, blue, alpha) tuples, with Python's zlib alone:
the packaging and window tests compare pictures where no imaging library is installed, and the
site's build makes its maskable icon from the shipped one (hosts/web/finish_site.py).

Reads non-interlaced indexed (bit depth 1..8, with or without tRNS), RGB and RGBA (8 bits) files,
which is what carpng writes and what the tests compare."""

import struct
import zlib


def _unfilter(data, height, stride, bpp):
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, row = data[pos], bytearray(data[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = row[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[i] = (row[i] + guess) & 0xFF
            elif kind != 0:
                raise ValueError(f'unknown filter {kind}')
        rows.append(row)
        previous = row
    return rows


def read(path):
    """(width, height, pixels) with pixels a list of rows of RGBA tuples."""
    with open(path, 'rb') as file:
        data = file.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG file')
    pos, chunks = 8, {}
    while pos < len(data):
        (length,) = struct.unpack('>I', data[pos:pos + 4])
        kind = data[pos + 4:pos + 8].decode('ascii')
        chunks.setdefault(kind, b'')
        chunks[kind] += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', chunks['IHDR'])
    if interlace:
        raise ValueError(f'{path}: interlaced')
    channels = {3: 1, 2: 3, 6: 4}.get(colour)
    if channels is None or (colour != 3 and depth != 8):
        raise ValueError(f'{path}: colour type {colour} at depth {depth} is not read here')
    stride = (width * channels * depth + 7) // 8
    rows = _unfilter(zlib.decompress(chunks['IDAT']), height, stride, max(1, channels * depth // 8))
    pixels = []
    for row in rows:
        if colour == 3:
            palette, alpha = chunks['PLTE'], chunks.get('tRNS', b'')
            per_byte = 8 // depth
            indices = [(row[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                       for x in range(width)]
            pixels.append([(*palette[3 * i:3 * i + 3], alpha[i] if i < len(alpha) else 255)
                           for i in indices])
        else:
            pixels.append([(*row[x * channels:x * channels + 3],
                            row[x * channels + 3] if channels == 4 else 255)
                           for x in range(width)])
    return width, height, pixels
