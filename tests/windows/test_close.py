"""The ends a Windows user meets close the program as closing the window does on Linux: the close
button (WM_CLOSE, from the window manager's WM_DELETE_WINDOW), Alt+F4, and the user logging off
or the system shutting down (WM_QUERYENDSESSION and WM_ENDSESSION, sent here by wineboot
--end-session). In the menu the program ends with exit code 0 and writes nothing; in the editor
it saves the car."""

import os
import subprocess
import unittest

import wine_e2e
from wine_e2e import e2e

OPTIONS = wine_e2e.options()


def end(app, how):
    if how == 'close button':
        app.close_window()
    elif how == 'Alt+F4':
        app.key('alt+F4')
    else:
        result = subprocess.run([app.wine.runner, 'wineboot', '--end-session'],
                                capture_output=True, timeout=e2e.DEFAULT_TIMEOUT)
        assert result.returncode == 0, result.stderr


class Close(unittest.TestCase):
    def test_in_the_menu_ends_with_nothing_written(self):
        reference = e2e.Reference(OPTIONS.frames)
        first = reference.frame('first')
        wine = wine_e2e.Wine(OPTIONS.wine)
        for how in ('close button', 'Alt+F4', 'logoff'):
            with self.subTest(how=how), e2e.Xvfb() as x, \
                    wine_e2e.WineApp(x, wine, OPTIONS.exe) as app:
                app.wait_for_frame(first, 'the menu')
                end(app, how)
                self.assertEqual(app.wait_exit(), 0)
                self.assertEqual(app.process.stdout.read(), b'')
                self.assertEqual(os.listdir(app.folder), [])

    def test_in_the_editor_saves_the_car(self):
        reference = e2e.Reference(OPTIONS.frames)
        wine = wine_e2e.Wine(OPTIONS.wine)
        for how in ('close button', 'Alt+F4', 'logoff'):
            with self.subTest(how=how), e2e.Xvfb() as x, \
                    wine_e2e.WineApp(x, wine, OPTIONS.exe) as app:
                app.reach_editor(reference, 'shut1')
                app.click(150, 469)  # colour 7
                app.click(10, 10)    # the first cell of the left picture
                app.wait_for(lambda: app.shot().logical(1, 1) == 7, 'the painted cell')
                end(app, how)
                app.ends_with(0)
                data = app.read('cars/SHUT1.mat')
                self.assertEqual(len(data), 450)
                self.assertEqual(data[0], 7)
                self.assertEqual(app.process.stdout.read(), b'')


if __name__ == '__main__':
    e2e.run_tests()
