#!/usr/bin/env python3
"""The shipped icons (data/icons/SIDExSIDE.png) are what the built carpng draws from the default
car, pixel for pixel, and each shows what its size asks for: up to 32 pixels one picture, from
48 both, centred on a transparent square.
Usage: icons_test.py DRAWN_DIR SHIPPED_DIR SIDE..."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'tools'))
import png_pixels  # noqa: E402


def opaque_box(pixels):
    points = [(x, y) for y, row in enumerate(pixels) for x, p in enumerate(row) if p[3]]
    xs, ys = [x for x, _ in points], [y for _, y in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def check(drawn_dir, shipped_dir, side):
    shipped = os.path.join(shipped_dir, f'{side}x{side}.png')
    width, height, pixels = png_pixels.read(shipped)
    if (width, height) != (side, side):
        return f'{shipped} is {width} x {height}'
    _, _, drawn = png_pixels.read(os.path.join(drawn_dir, f'quardovin-{side}.png'))
    for y in range(side):
        for x in range(side):
            a, b = pixels[y][x], drawn[y][x]
            if a != b and (a[3] or b[3]):
                return (f'{shipped} differs from what carpng draws at ({x}, {y}): {a} != {b}; '
                        f'run make icons')
    # One picture of 15 cells, or both with a cell's gap (31), in whole cells, centred.
    cells_wide = 15 if side <= 32 else 31
    scale = side // 15 if side <= 32 else side // 32
    want = ((side - cells_wide * scale) // 2, (side - 15 * scale) // 2, cells_wide * scale,
            15 * scale)
    box = opaque_box(pixels)
    if box != want:
        return f'{shipped}: the car covers x, y, width, height {box}, not {want}'
    return None


def main():
    drawn_dir, shipped_dir, sides = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
    problems = [p for p in (check(drawn_dir, shipped_dir, side) for side in sides) if p]
    for problem in problems:
        print('FAIL:', problem, file=sys.stderr)
    if not problems:
        print(f'{len(sides)} icons match carpng')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
