"""Full screen on an X server without a window manager, which nobody carries out: the window
keeps its size, and the picture is laid out for that size, not the display's, whether full
screen is asked for at the start or with Alt+Enter; clicks land on the cells under them."""

import unittest

import e2e

OPTIONS = e2e.options()


class BareFullscreen(unittest.TestCase):
    def assert_cell(self, app, panel, column, row, colour):
        """The cell shows the colour across its interior, as the window's own size lays it out
        (three corners: the pointer may cover the fourth)."""
        x, y = e2e.cell_point(panel, column, row)
        corners = [(x - 9, y - 9), (x + 9, y - 9), (x - 9, y + 9)]
        app.wait_for(lambda: all(app.shot().logical(*p) == colour for p in corners),
                     f'cell {column},{row} of picture {panel} in colour {colour}')

    def test_the_picture_fits_the_window_it_has(self):
        reference = e2e.Reference(OPTIONS.frames)
        # The display is 1280 x 1024: laid out for it, the picture would be 2 x, its right and
        # bottom cut off in a window of 640 x 480, and every click would land elsewhere.
        with e2e.Xvfb(1280, 1024) as x, \
                e2e.App(x, OPTIONS.binary, args=['--fullscreen', '--scale', '1']) as app:
            self.assertEqual(app.size(), (640, 480))
            app.reach_editor(reference, 'bare1')
            first = [e2e.palette_point(12), e2e.cell_point(1, 15, 15)]
            app.clicks(first)
            frame = reference.frame('editor', 'bare1', 200, 400, *e2e.click_args(first))
            app.wait_for_frame(frame, 'the editor after clicks in full screen')
            # Out of full screen and into it again with Alt+Enter: still the window's own size.
            # (SDL puts the system pointer back where it was at the key, so only the cells are
            # looked at from here on.)
            for colour, cell in ((9, (2, 14, 2)), (14, (2, 13, 2))):
                app.key('alt+Return')
                app.clicks([e2e.palette_point(colour), e2e.cell_point(*cell)])
                self.assertEqual(app.size(), (640, 480))
                self.assert_cell(app, *cell, colour)
            app.click(*e2e.EXIT)
            app.ends_with(0)
            saved = e2e.Car(app.read('cars/BARE1.mat'))
            self.assertEqual([saved.colour(1, 15, 15), saved.colour(2, 14, 2),
                              saved.colour(2, 13, 2)], [12, 9, 14])


if __name__ == '__main__':
    e2e.run_tests()
