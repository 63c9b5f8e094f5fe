"""The window carries the program's icon (_NET_WM_ICON): the shipped 32 x 32 icon, one picture
of the default car, at twice its size; and its class is the one the desktop entry names, so that
a desktop matches the window to the entry."""

import os
import re
import subprocess
import sys
import unittest

import e2e

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'tools'))
import png_pixels  # noqa: E402

OPTIONS = e2e.options()
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data')


def window_property(x, window, name):
    """The property's values as xprop prints them: numbers, comma-separated, for the icon."""
    result = subprocess.run(['xprop', '-id', str(window), '-f', name, '32c', ' = $0+\n', name]
                            if name == '_NET_WM_ICON' else ['xprop', '-id', str(window), name],
                            env=x.env(),
                            capture_output=True, text=True, timeout=e2e.DEFAULT_TIMEOUT)
    if result.returncode != 0:
        raise AssertionError(f'xprop {name}: {result.stderr.strip()}')
    return result.stdout


class WindowIcon(unittest.TestCase):
    def test_the_window_shows_the_small_icon_at_twice_its_size(self):
        _, _, small = png_pixels.read(os.path.join(DATA, 'icons', '32x32.png'))
        want = [0 if p[3] == 0 else 0xFF000000 | p[0] << 16 | p[1] << 8 | p[2]
                for y in range(64) for x in range(64) for p in [small[y // 2][x // 2]]]
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            text = e2e.wait_for(
                lambda: (lambda t: t if '=' in t else None)(
                    window_property(x, app.window, '_NET_WM_ICON')), 'the window icon')
            wm_class = window_property(x, app.window, 'WM_CLASS')
        values = [int(v) for v in re.findall(r'\d+', text.split('=', 1)[1])]
        self.assertEqual(values[:2], [64, 64])
        pixels = values[2:]
        self.assertEqual(len(pixels), 64 * 64)
        first = next((i for i, (a, b) in enumerate(zip(pixels, want)) if a != b), None)
        self.assertIsNone(first, f'icon pixel {first} (x {first % 64}, y {first // 64}): '
                                 f'{pixels[first]:#010x}, want {want[first]:#010x}'
                          if first is not None else '')
        with open(os.path.join(DATA, 'io.github.quardovin.Quardovin.desktop')) as file:
            entry = file.read()
        startup_class = re.search(r'^StartupWMClass=(.*)$', entry, re.M).group(1)
        self.assertIn(f'"{startup_class}"', wm_class)


if __name__ == '__main__':
    e2e.run_tests()
