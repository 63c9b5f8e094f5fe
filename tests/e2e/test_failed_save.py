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


if __name__ == '__main__':
    e2e.run_tests()
