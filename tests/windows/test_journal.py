"""The journal on Windows: while the editor runs, the drawing is kept in
%LOCALAPPDATA%\\Quardovin, so that a run killed from outside (Task Manager's End task, a crash)
loses at most the last second; the next start makes it a rescue file in
%LOCALAPPDATA%\\Quardovin\\rescue and says so (from the Start menu in a box owned by the window,
which can be closed as ever after it), and the journal goes."""

import os
import unittest

import wine_e2e
from wine_e2e import e2e

OPTIONS = wine_e2e.options()


def journals(wine):
    """The journal files of the prefix user's journal folder."""
    folder = wine.local('Quardovin')
    if not os.path.isdir(folder):
        return []
    return sorted(n for n in os.listdir(folder) if n.startswith('drawing-'))


def journaled_drawing(wine):
    """The bytes of the one journal drawing there, or None."""
    drawings = [n for n in journals(wine) if n.endswith('.mat')]
    if len(drawings) != 1:
        return None
    with open(os.path.join(wine.local('Quardovin'), drawings[0]), 'rb') as file:
        return file.read()


class Journal(unittest.TestCase):
    def test_a_killed_run_is_rescued_at_the_next_start(self):
        reference = e2e.Reference(OPTIONS.frames)
        wine = wine_e2e.Wine(OPTIONS.wine)
        wine.forget_program()
        try:
            with e2e.Xvfb() as x:
                with wine_e2e.WineApp(x, wine, OPTIONS.exe, forget=False) as app:
                    car = e2e.Car(reference.saved('editor', 'kept1', 200, 400))
                    app.reach_editor(reference, 'kept1')
                    for panel, column, row, colour in [(1, 3, 4, 12), (2, 9, 9, 10)]:
                        app.click(*e2e.palette_point(colour))
                        app.click(*e2e.cell_point(panel, column, row))
                        car.paint(panel, column, row, colour)
                    app.wait_for(lambda: journaled_drawing(wine) == car.bytes(),
                                 'the journal holding the drawing')
                    app.process.kill()  # the process itself: wine's loader runs the program
                    app.process.wait()
                # From the Start menu the start tells it in a box owned by the window, which
                # goes on to the menu once the box is closed, and closes as ever.
                with wine_e2e.WineApp(x, wine, OPTIONS.exe, forget=False,
                                      args=['--from-desktop']) as again:
                    x.xdotool('key', '--window', again.owned_box(), 'Return')
                    again.wait_for_frame(reference.frame('first'), 'the menu')
                    again.close_window()
                    again.ends_with(0)
                    told = again.process.stderr.read().decode()
                    rescued = again.rescued()
            self.assertEqual(len(rescued), 1, rescued)
            name, drawing = next(iter(rescued.items()))
            self.assertRegex(name, r'^KEPT1-\d{8}-\d{6}\.mat$')
            self.assertEqual(drawing, car.bytes())
            self.assertIn('quardovin: a drawing of KEPT1 that was not saved is kept in ', told)
            self.assertTrue(told.rstrip().endswith(name), told)
            self.assertEqual(journals(wine), [])
        finally:
            wine.forget_program()


if __name__ == '__main__':
    e2e.run_tests()
