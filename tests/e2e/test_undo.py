"""Ctrl+Z undoes what one click changed in the pictures and Ctrl+Y (or Ctrl+Shift+Z) redoes it:
painted cells, a tool and RESET, each repainted exactly as it was, the colour in hand kept; EXIT
saves what the screen shows."""

import os
import unittest

import e2e

OPTIONS = e2e.options()

POINTER = (200, 400)  # below the grids, where a click does nothing
NAME = 'undo1'
RED = e2e.palette_point(4)
CELLS = [e2e.cell_point(1, column, 1) for column in (1, 2, 3)]


class Undo(unittest.TestCase):
    def test_cells_a_tool_and_reset_are_undone_and_redone(self):
        reference = e2e.Reference(OPTIONS.frames)

        def shows(app, clicks, what):
            """The window equals the reference editor after `clicks` (each pointer move ends
            with a click at POINTER, where the pointer then rests)."""
            frame = reference.frame('editor', NAME, *POINTER, *e2e.click_args(clicks + [POINTER]))
            app.click(*POINTER)
            app.wait_for_frame(frame, what)

        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            app.reach_editor(reference, NAME, POINTER)
            app.click(*RED)
            for point in CELLS:
                app.click(*point)
            shows(app, [RED] + CELLS, 'three red cells')
            app.key('ctrl+z', 'ctrl+z')
            shows(app, [RED, CELLS[0]], 'the first cell only, after two undos')
            app.key('ctrl+y')
            shows(app, [RED] + CELLS[:2], 'two cells, after a redo')

            app.click(*e2e.COPY_TO_RIGHT)
            shows(app, [RED] + CELLS[:2] + [e2e.COPY_TO_RIGHT], 'copied to the right')
            app.key('ctrl+z')
            shows(app, [RED] + CELLS[:2], 'the copy undone')
            app.key('ctrl+shift+z')
            after_copy = [RED] + CELLS[:2] + [e2e.COPY_TO_RIGHT]
            shows(app, after_copy, 'the copy redone with Ctrl+Shift+Z')

            app.click(*e2e.RESET)
            shows(app, after_copy + [e2e.RESET], 'RESET')
            app.key('ctrl+z')
            shows(app, after_copy, 'RESET undone')
            app.key('ctrl+y')
            shows(app, after_copy + [e2e.RESET], 'RESET redone')
            app.key('ctrl+z')
            shows(app, after_copy, 'RESET undone again')

            # The colour in hand is still red: a new cell is painted red.
            extra = e2e.cell_point(2, 15, 15)
            app.click(*extra)
            shows(app, after_copy + [extra], 'a cell painted in the colour in hand')

            app.click(*e2e.EXIT)
            app.ends_with(0)
            saved = app.read(os.path.join('cars', NAME.upper() + '.mat'))
        car = e2e.Car(reference.saved('editor', NAME, *POINTER))
        for column in (1, 2):
            car.paint(1, column, 1, 4)
        car.copy(1, 2)
        car.paint(2, 15, 15, 4)
        self.assertEqual(saved, car.bytes())
        self.assertEqual(saved, reference.saved('editor', NAME, *POINTER,
                                                *e2e.click_args(after_copy + [extra])))


if __name__ == '__main__':
    e2e.run_tests()
