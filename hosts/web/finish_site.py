#!/usr/bin/env python3
"""Completes the site once the page and the program are built: the manifest and its icons (a
maskable one made from the shipped icon), the
service worker with the digest of every file it keeps (a new digest is a new version for the
browsers that keep the site), and a brotli and a gzip copy beside each file for servers that send
those (tools/serve_site.py does).

Usage: finish_site.py PAGE_FOLDER ICONS_FOLDER SITE_FOLDER"""

import gzip
import hashlib
import pathlib
import shutil
import struct
import subprocess
import sys
import zlib

ICONS = {'icon-32.png': '32x32.png', 'icon-256.png': '256x256.png', 'icon-512.png': '512x512.png'}
MASKABLE = 'icon-maskable-512.png'
KEPT = ['index.html', 'quardovin.js', 'quardovin.wasm', 'manifest.webmanifest', *ICONS, MASKABLE]


def png_chunks(data):
    at = 8
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def maskable(icon, size=512, background=(0x00, 0x00, 0xAA)):
    """A maskable icon from a palette PNG (the shipped 256 x 256 one): the icon in the middle of an
    opaque square of the theme's colour twice its size, inside the circle a launcher may cut it
    to (the middle 80 %)."""
    chunks = list(png_chunks(icon))
    width, height, depth, kind = struct.unpack('>IIBB', dict(chunks)[b'IHDR'][:10])
    if depth != 8 or kind != 3:
        sys.exit('finish_site.py: the icon is not an 8-bit palette PNG')
    palette = dict(chunks)[b'PLTE']
    alpha = dict(chunks).get(b'tRNS', b'')
    raw = zlib.decompress(b''.join(body for name, body in chunks if name == b'IDAT'))
    rows, previous = [], bytearray(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(width):
            left = row[x - 1] if x else 0
            up, corner = previous[x], previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                near = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))
                row[x] = (row[x] + near[2]) & 0xFF
        rows.append(row)
        previous = row
    fill = len(palette) // 3  # a palette entry of its own for the background
    out_palette = palette + bytes(background)
    seen = lambda index: index >= len(alpha) or alpha[index] == 255
    top = (size - height) // 2
    lines = []
    for y in range(size):
        line = bytearray([0]) + bytearray([fill]) * size
        if top <= y < top + height:
            for x, index in enumerate(rows[y - top]):
                if seen(index):
                    line[1 + (size - width) // 2 + x] = index
        lines.append(bytes(line))
    chunk = lambda name, body: (struct.pack('>I', len(body)) + name + body +
                                struct.pack('>I', zlib.crc32(name + body)))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 3, 0, 0, 0)) +
            chunk(b'PLTE', out_palette) + chunk(b'IDAT', zlib.compress(b''.join(lines), 9)) +
            chunk(b'IEND', b''))


def main():
    page, icons, site = (pathlib.Path(arg) for arg in sys.argv[1:4])
    shutil.copyfile(page / 'manifest.webmanifest', site / 'manifest.webmanifest')
    for name, source in ICONS.items():
        shutil.copyfile(icons / source, site / name)
    (site / MASKABLE).write_bytes(maskable((icons / '256x256.png').read_bytes()))
    digest = hashlib.sha256()
    for name in KEPT:
        digest.update(name.encode() + b'\0' + (site / name).read_bytes())
    worker = (page / 'sw.js').read_text(encoding='utf-8')
    if worker.count('@VERSION@') != 1:
        sys.exit('finish_site.py: @VERSION@ is not once in sw.js')
    (site / 'sw.js').write_text(worker.replace('@VERSION@', digest.hexdigest()[:16]),
                                encoding='utf-8')
    for name in [*KEPT, 'sw.js']:
        data = (site / name).read_bytes()
        # mtime 0: the same files give the same bytes.
        (site / f'{name}.gz').write_bytes(gzip.compress(data, 9, mtime=0))
        # Debian's brotli, at its best (and only deterministic) quality.
        (site / f'{name}.br').write_bytes(subprocess.run(
            ['brotli', '--quality=11', '--stdout', str(site / name)], check=True,
            stdout=subprocess.PIPE).stdout)


if __name__ == '__main__':
    main()
