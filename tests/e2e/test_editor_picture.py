"""The editor screen shows pixel for pixel at every window size: at the largest whole scale
that fits, centred on black, and at a fractional scale in a window smaller than 640 x 480."""

import unittest

import e2e

OPTIONS = e2e.options()


class EditorPicture(unittest.TestCase):
    def test_the_plane_shows_exactly_at_every_size(self):
        reference = e2e.Reference(OPTIONS.frames)
        pointer = (200, 400)
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            editor = app.reach_editor(reference, 'view1', pointer)  # at 2x, 1280 x 960
            for size in [(640, 480), (1000, 600), (1000, 800), (700, 900), (1021, 767), (500, 400)]:
                with self.subTest(size=size):
                    app.resize(*size)
                    # The window may tell the program a new pointer position as it changes
                    # under the pointer: put it back on the same screen point.
                    app.move(*pointer)
                    # The whole window: the picture scaled into its box, black around it.
                    app.wait_for_frame(editor, f'the editor at {size}')


if __name__ == '__main__':
    e2e.run_tests()
