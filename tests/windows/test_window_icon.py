"""The window carries the program's icon: wine shows the window's Windows icon as _NET_WM_ICON,
the big one at 32 x 32, which must be the shipped 32 x 32 icon pixel for pixel (the exe's
resource holds it, and the window is given the default car's picture as the Linux window is)."""

import os
import re
import subprocess
import sys
import unittest

import wine_e2e
from wine_e2e import e2e

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'tools'))
import png_pixels  # noqa: E402

OPTIONS = wine_e2e.options()
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data')


def icons(x, window):
    """The window's icons as {(width, height): [0xAARRGGBB...]}; None while it has none."""
    result = subprocess.run(['xprop', '-id', str(window), '-f', '_NET_WM_ICON', '32c',
                             ' = $0+\n', '_NET_WM_ICON'], env=x.env(), capture_output=True,
                            text=True, timeout=e2e.DEFAULT_TIMEOUT)
    if result.returncode != 0 or '=' not in result.stdout:
        return None
    values = [int(v) for v in re.findall(r'\d+', result.stdout.split('=', 1)[1])]
    found, at = {}, 0
    while at + 2 <= len(values):
        width, height = values[at], values[at + 1]
        found[(width, height)] = values[at + 2:at + 2 + width * height]
        at += 2 + width * height
    return found


class WindowIcon(unittest.TestCase):
    def test_the_window_shows_the_shipped_icon(self):
        _, _, small = png_pixels.read(os.path.join(DATA, 'icons', '32x32.png'))
        want = [0 if p[3] == 0 else 0xFF000000 | p[0] << 16 | p[1] << 8 | p[2]
                for row in small for p in row]
        wine = wine_e2e.Wine(OPTIONS.wine)
        with e2e.Xvfb() as x, wine_e2e.WineApp(x, wine, OPTIONS.exe) as app:
            shown = e2e.wait_for(lambda: icons(x, app.window), 'the window icon')
        self.assertIn((32, 32), shown)
        pixels = shown[(32, 32)]
        first = next((i for i, (a, b) in enumerate(zip(pixels, want)) if a != b), None)
        self.assertIsNone(first, f'icon pixel {first}: {pixels[first]:#010x}, want '
                                 f'{want[first]:#010x}' if first is not None else '')


if __name__ == '__main__':
    e2e.run_tests()
