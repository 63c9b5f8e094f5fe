"""A car named like a Windows device (CON, NUL, COM1... which an 8-letter car name can be) is
refused as DOS refused a file in a device's place: run-time error 5 at the save, no file made,
the console never opened, and the drawing kept in the rescue folder (the message box a start
from the Start menu shows: test_error_box.py)."""

import os
import re
import unittest

import wine_e2e
from wine_e2e import e2e

OPTIONS = wine_e2e.options()
REPORT = re.compile(rb'^Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$')


class DeviceName(unittest.TestCase):
    def paint_and_exit(self, reference, app, name):
        app.reach_editor(reference, name)
        app.click(*e2e.palette_point(12))
        app.click(*e2e.cell_point(2, 7, 9))
        point = e2e.cell_point(2, 7, 9)
        app.wait_for(lambda: app.shot().logical(point[0] - 9, point[1] - 9) == 12,
                     'the painted cell')
        app.click(*e2e.EXIT)

    def test_a_devices_name_is_refused_with_5_and_the_drawing_kept(self):
        reference = e2e.Reference(OPTIONS.frames)
        wine = wine_e2e.Wine(OPTIONS.wine)
        # The unit tests take every reserved name; the whole program here takes three.
        for name in ('con', 'nul', 'lpt9'):
            with self.subTest(name=name), e2e.Xvfb() as x, \
                    wine_e2e.WineApp(x, wine, OPTIONS.exe) as app:
                car = e2e.Car(reference.saved('editor', name, 200, 400))
                car.paint(2, 7, 9, 12)
                self.paint_and_exit(reference, app, name)
                app.ends_with(5)
                self.assertRegex(app.process.stdout.read(), REPORT)
                self.assertEqual(os.listdir(os.path.join(app.folder, 'cars')), [])
                rescued = app.rescued()
                self.assertEqual(len(rescued), 1, rescued.keys())
                kept, data = next(iter(rescued.items()))
                self.assertRegex(kept, rf'^{name.upper()}-\d{{8}}-\d{{6}}\.mat$')
                self.assertEqual(data, car.bytes())
                # Standard error is a text stream on Windows: CR LF ends its line.
                self.assertRegex(app.process.stderr.read().decode(),
                                 r'^quardovin: the drawing was kept in C:/users/[^/]+/AppData/'
                                 rf'Local/Quardovin/rescue/{kept}\r\n$')


if __name__ == '__main__':
    e2e.run_tests()
