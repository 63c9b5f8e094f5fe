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

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / 'tools'))
import png_pixels  # noqa: E402

ICONS = {'icon-32.png': '32x32.png', 'icon-256.png': '256x256.png', 'icon-512.png': '512x512.png'}
MASKABLE = 'icon-maskable-512.png'
KEPT = ['index.html', 'quardovin.js', 'quardovin.wasm', 'manifest.webmanifest', *ICONS, MASKABLE]


def maskable(icon, size=512, background=(0x00, 0x00, 0xAA)):
    """A maskable icon from the shipped one (256 x 256): in the middle of an opaque square of the
    theme's colour twice its size, inside the circle a launcher may cut it to (the middle 80 %).
    The PNG's bytes, RGB."""
    width, height, pixels = png_pixels.read(icon)
    left, top = (size - width) // 2, (size - height) // 2
    lines = []
    for y in range(size):
        line = bytearray([0]) + bytearray(background) * size
        if top <= y < top + height:
            for x, (r, g, b, a) in enumerate(pixels[y - top]):
                at = 1 + 3 * (left + x)
                line[at:at + 3] = bytes(round((c * a + k * (255 - a)) / 255)
                                        for c, k in zip((r, g, b), background))
        lines.append(bytes(line))

    def chunk(name, body):
        return struct.pack('>I', len(body)) + name + body + struct.pack('>I', zlib.crc32(name + body))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(b''.join(lines), 9)) + chunk(b'IEND', b''))


def main():
    page, icons, site = (pathlib.Path(arg) for arg in sys.argv[1:4])
    shutil.copyfile(page / 'manifest.webmanifest', site / 'manifest.webmanifest')
    for name, source in ICONS.items():
        shutil.copyfile(icons / source, site / name)
    (site / MASKABLE).write_bytes(maskable(icons / '256x256.png'))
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
