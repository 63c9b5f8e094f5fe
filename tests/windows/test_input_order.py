"""Under wine as on Linux, a close takes effect after every click the window received before it:
clicks queued while quardovin.exe is stopped, then the close button, are all in the saved car."""

import os
import signal
import unittest

import wine_e2e
from wine_e2e import e2e

OPTIONS = wine_e2e.options()


def program_pids(folder):
    """The processes running quardovin.exe in `folder` (wine's preloader runs it under its own
    name; the folder tells this test's run from any other's)."""
    pids = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/cmdline', 'rb') as cmdline:
                words = cmdline.read().split(b'\0')
            cwd = os.readlink(f'/proc/{entry}/cwd')
        except OSError:
            continue
        if any(w.lower().endswith(b'quardovin.exe') for w in words) and \
                os.path.realpath(cwd) == os.path.realpath(folder):
            pids.append(int(entry))
    return pids


class InputOrder(unittest.TestCase):
    def test_a_close_after_queued_clicks_saves_them_all(self):
        reference = e2e.Reference(OPTIONS.frames)
        wine = wine_e2e.Wine(OPTIONS.wine)
        cells = [(panel, column, row) for panel in (1, 2) for column in (3, 13)
                 for row in (2, 7, 14)]
        with e2e.Xvfb() as x, wine_e2e.WineApp(x, wine, OPTIONS.exe) as app:
            app.reach_editor(reference, 'order1')
            app.click(*e2e.palette_point(9))
            app.wait_for(lambda: app.shot().logical(350, 469) == 9, 'the colour in hand')
            pids = e2e.wait_for(lambda: program_pids(app.folder), 'the process of quardovin.exe')
            for pid in pids:
                os.kill(pid, signal.SIGSTOP)
            try:
                e2e.fake_clicks(x.display, app.screen_points([e2e.cell_point(*c) for c in cells]))
                app.close_window()
            finally:
                for pid in pids:
                    os.kill(pid, signal.SIGCONT)
            app.ends_with(0)
            saved = e2e.Car(app.read('cars/ORDER1.mat'))
            expected = e2e.Car(reference.saved('editor', 'order1', 200, 400))
            for cell in cells:
                expected.paint(*cell, 9)
            self.assertEqual(saved.bytes(), expected.bytes(),
                             f'the car holds all {len(cells)} clicks before the close')


if __name__ == '__main__':
    e2e.run_tests()
