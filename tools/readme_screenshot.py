#!/usr/bin/env python3
"""Makes the README's picture of the editor with the program's own screenshot key: runs the
binary under Xvfb, names a new car, paints a few cells, presses F12 and copies the PNG it saved.
Usage: readme_screenshot.py BINARY OUT.png"""

import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', 'tests', 'e2e'))
import e2e  # noqa: E402


def main():
    binary, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    with e2e.Xvfb() as x, e2e.App(x, binary, args=('--scale', '1')) as app:
        app.wait_for(lambda: (lambda s: s.colour(s.width // 2, s.height - 1) == 7)(app.shot()),
                     'the menu')
        app.key('Return')
        app.type('racer')
        app.key('Return')
        app.wait_for(lambda: app.shot().logical(0, 0) == 15, 'the editor')
        # A colour from the palette, then three cells of the left grid.
        app.click(*e2e.palette_point(12))
        for column, row in ((2, 2), (3, 2), (14, 2)):
            app.click(*e2e.cell_point(1, column, row))
        app.move(200, 400)  # off the grids, so that the check below sees the cells
        app.wait_for(lambda: app.shot().logical(*e2e.cell_point(1, 14, 2)) == 12, 'the paint')
        app.key('F12')
        shot = app.wait_for(lambda: next(iter(os.listdir(app.pictures)), None), 'the screenshot')
        path = os.path.join(app.pictures, shot)
        app.wait_for(lambda: e2e.read_png(path) and True, 'a whole PNG')
        shutil.copyfile(path, out)
    print(f'{out}: the editor, as F12 saved it')


if __name__ == '__main__':
    main()
