"""The window opens titled QUARDOVIN at the largest whole multiple of 640 x 480 that the
desktop holds, and its first frame is exactly the program's first screen."""

import unittest

import e2e

OPTIONS = e2e.options()


class WindowOpens(unittest.TestCase):
    def test_default_size_is_the_largest_whole_multiple_that_fits(self):
        cases = [  # desktop, window
            ((1280, 1024), (1280, 960)),
            ((1024, 768), (640, 480)),
            ((2000, 1500), (1920, 1440)),
            ((600, 400), (640, 480)),  # nothing larger fits: 1x all the same
        ]
        for desktop, window in cases:
            with self.subTest(desktop=desktop), e2e.Xvfb(*desktop) as x, \
                    e2e.App(x, OPTIONS.binary) as app:
                self.assertEqual(app.size(), window)

    def test_first_frame_is_the_program_s_first_screen(self):
        reference = e2e.Reference(OPTIONS.frames)
        first = reference.frame('first')
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            shot = app.wait_for_frame(first, 'the first frame')
            if first[0] == 'text':
                # The title screen: black on light grey, the title at column 28 of row 2.
                cells = shot.text_cells(reference.font())
                title = cells[1][27:36]
                self.assertEqual(''.join(c for c, _, _ in title), 'QUARDOVIN')
                self.assertEqual({(f, b) for _, f, b in title}, {(0, 7)})
                self.assertEqual(shot.colour(shot.width // 2, shot.height - 1), 7)
            else:
                self.assertEqual(first[0], 'graphics')
                self.assertEqual(shot.logical(0, 0), 15)  # the editor's first grid line


if __name__ == '__main__':
    e2e.run_tests()
