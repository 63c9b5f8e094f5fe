"""A save that fails keeps the drawing: the report and exit code stay the I/O check's, the two
pictures go to the user's rescue folder as a car file, and a line on standard error says where."""

import os
import re
import unittest

import e2e

OPTIONS = e2e.options()


class FailedSave(unittest.TestCase):
    def test_the_drawing_is_kept_in_the_rescue_folder(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            car = e2e.Car(reference.saved('editor', 'fail1', 200, 400))
            app.reach_editor(reference, 'fail1')
            app.click(*e2e.palette_point(12))
            app.click(*e2e.cell_point(2, 7, 9))
            car.paint(2, 7, 9, 12)
            point = e2e.cell_point(2, 7, 9)
            app.wait_for(lambda: app.shot().logical(point[0] - 9, point[1] - 9) == 12,
                         'the painted cell')
            # A folder takes the car file's name after the start's checks: saving is refused.
            os.makedirs(os.path.join(app.folder, 'cars', 'FAIL1.mat'))
            app.click(*e2e.EXIT)
            app.ends_with(5)
            self.assertRegex(app.process.stdout.read().decode(),
                             r'^Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$')
            rescued = app.rescued()
            self.assertEqual(len(rescued), 1, rescued.keys())
            name, data = next(iter(rescued.items()))
            self.assertRegex(name, r'^FAIL1-\d{8}-\d{6}\.mat$')
            self.assertEqual(data, car.bytes())
            path = os.path.join(app.data, 'quardovin', 'rescue', name)
            self.assertEqual(app.process.stderr.read().decode(),
                             f'quardovin: the drawing was kept in {path}\n')

    def test_from_the_desktop_a_box_that_fits_the_screen_tells_it(self):
        """The box's text is broken into lines: a long rescue folder does not make it wider
        than the screen, nor move it off the screen's left edge."""
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x, e2e.UserFolders() as user:
            deep = os.path.join(user.data, 'd' * 90, 'e' * 90, 'f' * 90)
            os.makedirs(deep)
            with e2e.App(x, OPTIONS.binary, user=user, args=['--from-desktop'],
                         env={'XDG_DATA_HOME': deep}) as app:
                app.reach_editor(reference, 'wide1')
                os.makedirs(os.path.join(app.folder, 'cars', 'WIDE1.mat'))
                app.click(*e2e.EXIT)
                box = app.wait_for(app.message_box, 'the message box')
                geometry = dict(line.split('=') for line in
                                x.xdotool('getwindowgeometry', '--shell', box).split())
                left, width = int(geometry['X']), int(geometry['WIDTH'])
                # The line naming the rescue file alone is some 360 characters.
                self.assertGreaterEqual(left, 0)
                self.assertLessEqual(left + width, x.width)
                self.assertLess(width, x.width * 3 // 4)
                x.xdotool('windowfocus', '--sync', box)
                x.xdotool('key', 'Return')
                app.ends_with(5)
                name = next(iter(e2e.files_in(os.path.join(deep, 'quardovin', 'rescue'))))
                self.assertEqual(app.process.stderr.read().decode(),
                                 'quardovin: the drawing was kept in '
                                 f'{os.path.join(deep, "quardovin", "rescue", name)}\n')


if __name__ == '__main__':
    e2e.run_tests()
