"""A name that a car file on disk already has, typed in lower case at either prompt: the window
blinks "EXISTING FILE" under the field (shown in one phase, gone in the other), and the next key
clears it for good and empties the field."""

import os
import tempfile
import unittest

import e2e

OPTIONS = e2e.options()

# The car file on disk: any 450 bytes, only its name matters here.
OLD = bytes(range(16)) * 28 + bytes(2)
# The warning a taken name brings.
WARNING = 'EXISTING FILE'


class ExistingName(unittest.TestCase):
    def test_warning_blinks_until_a_key(self):
        reference = e2e.Reference(OPTIONS.frames)
        font = reference.font()
        cases = [  # prompt, keys that reach its field, (column, row) of the warning and field
            ('new car', ['Return'], (15, 15), (30, 13)),
            ('copy of OLD', ['Down', 'Return', 'Return'], (50, 17), (55, 15)),
        ]
        with tempfile.TemporaryDirectory() as scratch:
            carfile = os.path.join(scratch, 'OLD.MAT')
            with open(carfile, 'wb') as file:
                file.write(OLD)
            for prompt, keys, (column, row), (field_column, field_row) in cases:
                with self.subTest(prompt=prompt), e2e.Xvfb() as x, \
                        e2e.App(x, OPTIONS.binary, {'cars/OLD.MAT': OLD}) as app:
                    steps = [*keys, 'old', 'Return']
                    shown = reference.frame('--car', carfile, 'menu', *steps)
                    hidden = reference.frame('--car', carfile, '--blink-off', 'menu', *steps)
                    cleared = reference.frame('--car', carfile, 'menu', *steps, 'a')

                    def warning_cells(shot):
                        cells = shot.text_cells(font)[row - 1]
                        return cells[column - 1:column - 1 + len(WARNING)]

                    def field(shot):
                        return shot.text_row(font, field_row)[field_column - 1:field_column + 7]

                    app.wait_for_frame(reference.frame('first'), 'the menu')
                    app.key(*keys)
                    app.type('old')
                    app.key('Return')

                    shot = app.wait_for_frame(shown, 'the warning in its visible phase')
                    self.assertEqual(''.join(c for c, _, _ in warning_cells(shot)), WARNING)
                    # Black on the light grey of the screen; a space shows its background only.
                    self.assertEqual({(f, b) for c, f, b in warning_cells(shot) if c != ' '},
                                     {(0, 7)})
                    self.assertEqual(field(shot), 'OLD     ')
                    shot = app.wait_for_frame(hidden, 'the warning in its hidden phase')
                    self.assertEqual(warning_cells(shot), [(' ', 7, 7)] * len(WARNING))
                    self.assertEqual(field(shot), 'OLD     ')

                    app.type('a')  # read and thrown away: the field comes back empty
                    shot = app.wait_for_frame(cleared, 'the warning cleared')
                    self.assertEqual(field(shot), ' ' * 8)

                    # Through two whole blink cycles the warning stays away.
                    def still_cleared():
                        return app.shot().mismatch(cleared[3], cleared[1], cleared[2]) is None
                    e2e.hold_for(still_cleared, 'the cleared screen',
                                 4 * e2e.BLINK_HALF_PERIOD)

                    app.type('b')  # the field takes a name again
                    app.wait_for(lambda: field(app.shot()) == 'B       ', 'B in the field')
                    app.close_window()
                    app.ends_with(0)
                    self.assertEqual(os.listdir(os.path.join(app.folder, 'cars')), ['OLD.MAT'])
                    self.assertEqual(app.read('cars/OLD.MAT'), OLD)


if __name__ == '__main__':
    e2e.run_tests()
