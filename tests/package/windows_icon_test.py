#!/usr/bin/env python3
"""The Windows icon that tools/windows/make_ico.py makes holds each shipped PNG up to 256 x 256
byte for byte under a directory entry of its size, as Windows reads an icon file; what an icon
cannot hold is refused without leaving a file.
Usage: windows_icon_test.py MAKE_ICO SHIPPED_DIR SIDE..."""

import os
import struct
import subprocess
import sys
import tempfile


def entries(data):
    """The (width, height, planes, bits, bytes) of each directory entry, checked against the
    file's layout: images one after the other right behind the directory, to its end."""
    reserved, kind, count = struct.unpack_from("<HHH", data)
    if (reserved, kind) != (0, 1):
        raise AssertionError(f"not an icon file: reserved {reserved}, type {kind}")
    offset, found = 6 + 16 * count, []
    for i in range(count):
        width, height, colours, zero, planes, bits, size, at = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        if (colours, zero) != (0, 0) or at != offset:
            raise AssertionError(f"entry {i}: colours {colours}, reserved {zero}, offset {at} "
                                 f"where {offset} was due")
        found.append((width or 256, height or 256, planes, bits, data[at:at + size]))
        offset += size
    if offset != len(data):
        raise AssertionError(f"the images end at {offset}, the file at {len(data)}")
    return found


def make(make_ico, out, pngs):
    return subprocess.run([sys.executable, make_ico, out, *pngs], capture_output=True, text=True)


def main():
    make_ico, shipped, sides = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        held = [s for s in sides if s <= 256]
        pngs = [os.path.join(shipped, f"{s}x{s}.png") for s in held]
        out = os.path.join(work, "quardovin.ico")
        # Given largest first: the file lists them smallest first all the same.
        result = make(make_ico, out, reversed(pngs))
        if result.returncode != 0:
            failures.append(f"make_ico.py failed: {result.stderr.strip()}")
        else:
            with open(out, "rb") as f:
                found = entries(f.read())
            want = []
            for side, png in zip(held, pngs):
                with open(png, "rb") as f:
                    want.append((side, side, 1, 32, f.read()))
            if [e[:4] for e in found] != [w[:4] for w in want]:
                failures.append(f"entries {[e[:4] for e in found]}, not {[w[:4] for w in want]}")
            failures += [f"the {w[0]} x {w[0]} image is not the shipped PNG's bytes"
                         for e, w in zip(found, want) if e[4] != w[4]]

        not_png = os.path.join(work, "not.png")
        with open(not_png, "wb") as f:
            f.write(b"GIF89a" + bytes(32))
        big = [os.path.join(shipped, f"{s}x{s}.png") for s in sides if s > 256]
        refusals = [("a PNG larger than 256 x 256", big[:1]),
                    ("two images of one size", pngs[:1] * 2),
                    ("a file that is no PNG", [not_png])]
        for what, inputs in refusals:
            if not inputs:
                failures.append(f"no shipped icon to make {what} of")
                continue
            refused = os.path.join(work, "refused.ico")
            result = make(make_ico, refused, inputs)
            left = os.path.exists(refused)
            if result.returncode == 0 or not result.stderr.strip() or left:
                failures.append(f"{what}: exit code {result.returncode}, message "
                                f"{result.stderr.strip()!r}, file left: {left}")
            if left:
                os.remove(refused)
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


main()
