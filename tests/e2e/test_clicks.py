"""Clicks reach the program at the screen point under the pointer at every window size (whole
scales centred on black, the fractional scale below 640 x 480), each quick press and release
counts, and closing the window in the editor saves the car."""

import os
import unittest

import e2e

OPTIONS = e2e.options()

# Colour cells of the palette bar: colour n spans x 20n + 1 .. 20n + 19 at y 460..478.
def palette(colour):
    return (20 * colour + 10, 469)


# A grid cell's centre, and the colour the window shows across its interior.
def cell_centre(panel, column, row):
    left = 0 if panel == 1 else 339
    return (left + 20 * (column - 1) + 10, 20 * (row - 1) + 10)


class Clicks(unittest.TestCase):
    def assert_cell(self, app, panel, column, row, colour):
        x, y = cell_centre(panel, column, row)
        # Three corners of the interior: the pointer, which hangs below and right of the
        # point it was clicked at, covers the fourth.
        corners = [(x - 9, y - 9), (x + 9, y - 9), (x - 9, y + 9)]
        app.wait_for(lambda: all(app.shot().logical(*p) == colour for p in corners),
                     f'cell {column},{row} of picture {panel} in colour {colour}')

    def test_clicks_at_each_size_then_closing_saves(self):
        reference = e2e.Reference(OPTIONS.frames)
        pointer = (200, 400)
        # (window size or None for the default 2x, colour, panel, column, row)
        steps = [
            (None, 4, 1, 2, 2),
            ((640, 480), 12, 2, 2, 3),
            ((1000, 800), 9, 1, 15, 15),   # scale 1, centred on black
            ((1300, 980), 10, 1, 8, 1),    # scale 2
            ((500, 400), 13, 2, 1, 14),    # smaller than 640 x 480: the fractional scale
            ((640, 900), 14, 2, 15, 1),
        ]
        clicks = []
        # A screen that holds the 1300 x 980 window whole, for the screenshots.
        with e2e.Xvfb(1600, 1200) as x, e2e.App(x, OPTIONS.binary) as app:
            app.reach_editor(reference, 'click1', pointer)
            for size, colour, panel, column, row in steps:
                with self.subTest(size=size):
                    if size:
                        app.resize(*size)
                    app.click(*palette(colour))
                    app.click(*cell_centre(panel, column, row))
                    clicks += [palette(colour), cell_centre(panel, column, row)]
                    self.assert_cell(app, panel, column, row, colour)
            # Everything else stayed as the program drew it.
            final = reference.frame('editor', 'click1', *pointer, *(f'{x},{y}' for x, y in clicks))
            app.wait_for_frame(final, 'the editor after the clicks')

            app.close_window()
            self.assertEqual(app.wait_exit(), 0)
            with open(os.path.join(app.folder, 'cars', 'CLICK1.mat'), 'rb') as car:
                data = car.read()
            self.assertEqual(len(data), 450)
            for _, colour, panel, column, row in steps:
                self.assertEqual(data[(panel - 1) * 225 + (column - 1) * 15 + (row - 1)], colour)


if __name__ == '__main__':
    e2e.run_tests()
