#!/usr/bin/env python3
"""Completes the site once the page and the program are built: the manifest and its icons, the
service worker with the digest of every file it keeps (a new digest is a new version for the
browsers that keep the site), and a brotli and a gzip copy beside each file for servers that send
those (tools/serve_site.py does).

Usage: finish_site.py PAGE_FOLDER ICONS_FOLDER SITE_FOLDER"""

import gzip
import hashlib
import pathlib
import shutil
import subprocess
import sys

ICONS = {'icon-32.png': '32x32.png', 'icon-256.png': '256x256.png', 'icon-512.png': '512x512.png'}
KEPT = ['index.html', 'quardovin.js', 'quardovin.wasm', 'manifest.webmanifest', *ICONS]


def main():
    page, icons, site = (pathlib.Path(arg) for arg in sys.argv[1:4])
    shutil.copyfile(page / 'manifest.webmanifest', site / 'manifest.webmanifest')
    for name, source in ICONS.items():
        shutil.copyfile(icons / source, site / name)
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
