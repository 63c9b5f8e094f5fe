"""Input takes effect in the order the window received it, however far the program lags: clicks
queued while it is stopped and then a close (the close button, SIGTERM, SIGHUP, SIGINT) are all
in the saved car; a click and Ctrl+Z queued together undo that click; a click and F12 queued
together give a screenshot that shows it."""

import os
import signal
import unittest

import e2e

OPTIONS = e2e.options()

POINTER = (200, 400)  # below the grids, where a click does nothing
SWATCH = (350, 469)  # inside the swatch of the colour in hand


def stopped(app):
    """The program stopped (SIGSTOP) until the block ends: whatever is sent meanwhile waits
    in the display's queue and the program's."""
    class Stopped:
        def __enter__(self):
            app.process.send_signal(signal.SIGSTOP)

        def __exit__(self, *_):
            app.process.send_signal(signal.SIGCONT)
    return Stopped()


class InputOrder(unittest.TestCase):
    def test_a_close_after_queued_clicks_saves_them_all(self):
        reference = e2e.Reference(OPTIONS.frames)
        cells = [(panel, column, row) for panel in (1, 2) for column in (2, 9, 15)
                 for row in (1, 4, 8, 11, 15)]  # 30 cells, across both pictures
        for how in ('window', 'SIGTERM', 'SIGHUP', 'SIGINT'):
            with self.subTest(how=how), e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
                app.reach_editor(reference, 'order1', POINTER)
                app.click(*e2e.palette_point(12))
                app.wait_for(lambda: app.shot().logical(*SWATCH) == 12, 'the colour in hand')
                with stopped(app):
                    e2e.fake_clicks(x.display,
                                    app.screen_points([e2e.cell_point(*c) for c in cells]))
                    if how == 'window':
                        app.close_window()
                    else:
                        app.process.send_signal(getattr(signal, how))
                app.ends_with(0)
                saved = e2e.Car(app.read('cars/ORDER1.mat'))
                expected = e2e.Car(reference.saved('editor', 'order1', *POINTER))
                for cell in cells:
                    expected.paint(*cell, 12)
                self.assertEqual(saved.bytes(), expected.bytes(),
                                 f'the car holds all {len(cells)} clicks before the close')

    def test_an_undo_queued_after_a_click_undoes_that_click(self):
        reference = e2e.Reference(OPTIONS.frames)
        first, second = (1, 3, 3), (2, 12, 12)
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            app.reach_editor(reference, 'order2', POINTER)
            app.click(*e2e.palette_point(10))
            app.click(*e2e.cell_point(*first))
            corner = e2e.cell_point(*first)
            app.wait_for(lambda: app.shot().logical(corner[0] - 9, corner[1] - 9) == 10,
                         'the first cell painted')
            with stopped(app):
                app.click(*e2e.cell_point(*second))
                app.key('ctrl+z')
            app.click(*e2e.EXIT)
            app.ends_with(0)
            saved = e2e.Car(app.read('cars/ORDER2.mat'))
            expected = e2e.Car(reference.saved('editor', 'order2', *POINTER))
            expected.paint(*first, 10)
            self.assertEqual(saved.bytes(), expected.bytes(),
                             'the first cell kept, the click queued with the undo undone')

    def test_a_screenshot_queued_after_a_click_shows_it(self):
        reference = e2e.Reference(OPTIONS.frames)
        cell = (1, 7, 7)
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            app.reach_editor(reference, 'order3', POINTER)
            app.click(*e2e.palette_point(14))
            app.wait_for(lambda: app.shot().logical(*SWATCH) == 14, 'the colour in hand')
            with stopped(app):
                app.click(*e2e.cell_point(*cell))
                app.key('F12')
            shot = app.wait_for(lambda: _whole_png(app.pictures), 'the screenshot')
            image = e2e.read_png(shot)[0]
            x0, y0 = e2e.cell_point(*cell)
            self.assertEqual(image.sampled(640, 480)[y0 * 640 + x0], 14,
                             'the screenshot shows the cell the click before it painted')
            app.click(*e2e.EXIT)
            app.ends_with(0)


def _whole_png(folder):
    """The path of the one screenshot in `folder` once it is a whole PNG; None before."""
    names = os.listdir(folder)
    if len(names) != 1:
        return None
    path = os.path.join(folder, names[0])
    try:
        e2e.read_png(path)
    except Exception:  # noqa: BLE001 - a shot being written is not a whole PNG yet
        return None
    return path


if __name__ == '__main__':
    e2e.run_tests()
