"""The display going away (the X server ends under the program) ends the program as closing its
window does: in the editor the car is saved, exit code 0, and one line on standard error says
the display was lost and where the car went; in the menu nothing is written."""

import os
import signal
import unittest

import e2e

OPTIONS = e2e.options()


class LostDisplay(unittest.TestCase):
    def test_in_the_editor_the_car_is_saved(self):
        reference = e2e.Reference(OPTIONS.frames)
        # A logout takes the display and the terminal at once: the hang-up must not save twice.
        for hang_up in (False, True):
            with self.subTest(hang_up=hang_up):
                self.lose_the_display_in_the_editor(reference, hang_up)

    def lose_the_display_in_the_editor(self, reference, hang_up):
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            app.reach_editor(reference, 'lost1')
            app.click(*e2e.palette_point(13))
            app.click(*e2e.cell_point(1, 4, 2))
            corner = e2e.cell_point(1, 4, 2)
            app.wait_for(lambda: app.shot().logical(corner[0] - 9, corner[1] - 9) == 13,
                         'the painted cell')
            if hang_up:
                app.process.send_signal(signal.SIGHUP)
            x.kill()
            self.assertEqual(x.leftovers(), [], 'the killed server leaves its display free')
            app.ends_with(0)
            self.assertEqual(os.listdir(os.path.join(app.folder, 'cars')), ['LOST1.mat'])
            saved = e2e.Car(app.read('cars/LOST1.mat'))
            self.assertEqual(saved.colour(1, 4, 2), 13)
            self.assertEqual(app.process.stdout.read(), b'')
            path = os.path.join(os.path.realpath(app.folder), 'cars', 'LOST1.mat')
            line = f'quardovin: the display was lost; the car was saved in {path}\n'
            # With the hang-up, the close it asks for may come first: then no display was lost.
            self.assertIn(app.process.stderr.read().decode(), (line, '') if hang_up else (line,))

    def test_in_the_menu_nothing_is_written(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            app.wait_for_frame(reference.frame('first'), 'the menu')
            x.kill()
            self.assertEqual(x.leftovers(), [], 'the killed server leaves its display free')
            app.ends_with(0)
            self.assertEqual(os.listdir(app.folder), [])
            self.assertEqual(app.process.stdout.read(), b'')
            self.assertIn(b'the display was lost', app.process.stderr.read())


if __name__ == '__main__':
    e2e.run_tests()
