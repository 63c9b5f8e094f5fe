"""A car file on disk modified in the window: picked in the menu's list, shown pixel for pixel,
brought back by RESET after painting, and saved under the new name with only the painting done
after the RESET; the old file stays as it was."""

import os
import tempfile
import unittest

import e2e

OPTIONS = e2e.options()

# Both pictures hold all 16 colours, differ from each other and from the new car's pictures,
# and are not symmetric about row 8 (so a mirrored or shifted load would show).
OLD = bytes((i * 7 + i // 15) % 16 for i in range(450))


class Modify(unittest.TestCase):
    def test_pick_reset_and_save_under_a_new_name(self):
        reference = e2e.Reference(OPTIONS.frames)
        font = reference.font()
        pointer = (200, 400)
        old = e2e.Car(OLD)

        def other(panel, column, row):  # a colour the cell does not have
            return (old.colour(panel, column, row) + 8) % 16

        before_reset = [(1, 1, 1), (1, 8, 15), (2, 15, 15), (2, 4, 9)]
        after_reset = [(2, 5, 6)]
        with tempfile.TemporaryDirectory() as scratch, e2e.Xvfb() as x, \
                e2e.App(x, OPTIONS.binary, {'cars/OLD.MAT': OLD}) as app:
            carfile = os.path.join(scratch, 'OLD.MAT')
            with open(carfile, 'wb') as file:
                file.write(OLD)
            before = os.stat(os.path.join(app.folder, 'cars', 'OLD.MAT'))

            app.wait_for_frame(reference.frame('first'), 'the menu')
            # The list: "none" above the bar, the one car file inside it.
            app.key('Down', 'Return')
            shot = app.wait_for_frame(reference.frame('--car', carfile, 'menu', 'Down', 'Return'),
                                      'the list of car files')
            self.assertEqual(shot.text_row(font, 17)[29:33], 'none')
            self.assertEqual(shot.text_row(font, 18)[27:39], '> OLD      <')
            app.key('Return')
            shot = app.wait_for_frame(
                reference.frame('--car', carfile, 'menu', 'Down', 'Return', 'Return'),
                'the prompt for the new name')
            self.assertEqual(shot.text_row(font, 14)[49:70], 'New name of the file:')
            app.type('new1')
            app.key('Return')

            app.wait_for(lambda: app.shot().logical(0, 0) == 15, 'the editor screen')
            app.move(*pointer)
            shot = app.wait_for_frame(reference.frame('modify', carfile, 'new1', *pointer),
                                      'the editor showing OLD.MAT')
            self.assertEqual(shot.car_mismatches(old), [], 'as loaded')

            clicks = []

            def paint(cells):
                for panel, column, row in cells:
                    for point in (e2e.palette_point(other(panel, column, row)),
                                  e2e.cell_point(panel, column, row)):
                        app.click(*point)
                        clicks.append(point)

            paint(before_reset)
            app.wait_for_frame(reference.frame('modify', carfile, 'new1', *pointer,
                                               *e2e.click_args(clicks)),
                               'the editor after painting')
            app.click(*e2e.RESET)
            clicks.append(e2e.RESET)
            shot = app.wait_for_frame(reference.frame('modify', carfile, 'new1', *pointer,
                                                      *e2e.click_args(clicks)),
                                      'the editor after RESET')
            self.assertEqual(shot.car_mismatches(old), [], 'after RESET')

            paint(after_reset)
            app.click(*e2e.EXIT)
            clicks.append(e2e.EXIT)
            app.ends_with(0)

            want = e2e.Car(OLD)
            for cell in after_reset:
                want.paint(*cell, other(*cell))
            self.assertEqual(sorted(os.listdir(os.path.join(app.folder, 'cars'))),
                             ['NEW1.mat', 'OLD.MAT'])
            data = app.read('cars/NEW1.mat')
            # The reference is given the clicks before EXIT; it clicks EXIT itself.
            self.assertEqual(data, reference.saved('modify', carfile, 'new1', *pointer,
                                                   *e2e.click_args(clicks[:-1])))
            self.assertEqual(data, want.bytes())
            self.assertEqual(app.read('cars/OLD.MAT'), OLD)
            after = os.stat(os.path.join(app.folder, 'cars', 'OLD.MAT'))
            self.assertEqual(after.st_mtime_ns, before.st_mtime_ns)


if __name__ == '__main__':
    e2e.run_tests()
