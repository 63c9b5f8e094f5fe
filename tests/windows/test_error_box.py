"""Started from the Start menu (--from-desktop), a run-time error is shown in Windows' own message
box, owned by the window and in front of it, so that it can neither hide behind the window nor
leave a window that looks hung; closing the box ends the program with the error's code and takes
the window away. Two such ends: `cars` a plain file (error 3, right after the graphics start) and
a car named like a device (error 5 at the save, the drawing rescued). The box of the start's
rescue, after which the window goes on: test_journal.py."""

import os
import re
import unittest

import wine_e2e
from wine_e2e import e2e

OPTIONS = wine_e2e.options()


class ErrorBox(unittest.TestCase):
    def test_the_box_is_the_windows_own_and_in_front(self):
        reference = e2e.Reference(OPTIONS.frames)
        wine = wine_e2e.Wine(OPTIONS.wine)
        for case, files, code in (('cars is a file', {'cars': b'not a folder'}, 3),
                                  ('a device\'s name', {}, 5)):
            with self.subTest(case=case), e2e.Xvfb() as x, wine_e2e.WineApp(
                    x, wine, OPTIONS.exe, files=files, args=['--from-desktop']) as app:
                if code == 3:
                    app.wait_for_frame(reference.frame('first'), 'the menu')
                    app.key('Return')
                    app.type('abc')
                    app.key('Return')
                else:
                    app.reach_editor(reference, 'con')
                    app.click(*e2e.EXIT)
                box = app.owned_box()
                x.xdotool('key', '--window', box, 'Return')
                app.ends_with(code)
                self.assertRegex(app.process.stdout.read(),
                                 rb'^Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$' % code)
                self.assertEqual(app.windows(), [], 'a window outlived the program')
                if code == 5:
                    self.assertEqual(len(app.rescued()), 1)
                    self.assertEqual(os.listdir(os.path.join(app.folder, 'cars')), [])


if __name__ == '__main__':
    e2e.run_tests()
