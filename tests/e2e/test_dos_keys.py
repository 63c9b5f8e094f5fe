"""Alt and Ctrl keys reach the program as DOS gave them: after "EXISTING FILE" the key that
clears the warning loses only its leading 0, so Alt+B (0, 30h) types 0 into the empty field;
Ctrl+H is Backspace (8) and Ctrl+M is Enter (13); Alt+X (0, 2Dh) and Ctrl+1 type nothing."""

import os
import unittest

import e2e

OPTIONS = e2e.options()

# The car file on disk: any 450 bytes, only its name matters here.
OLD = bytes(450)


class DosKeys(unittest.TestCase):
    def test_alt_and_ctrl_after_the_warning(self):
        reference = e2e.Reference(OPTIONS.frames)
        font = reference.font()
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary, {'cars/OLD.MAT': OLD}) as app:
            def field(text):
                # The new car's name field, columns 30..37 of row 13, padded with spaces.
                want = text.ljust(8)
                app.wait_for(lambda: app.shot().text_row(font, 13)[29:37] == want,
                             f'the name field showing {want!r}')

            app.wait_for_frame(reference.frame('first'), 'the menu')
            app.key('Return')
            app.type('old')
            app.key('Return')
            app.wait_for(lambda: 'EXISTING FILE' in app.shot().text_row(font, 15),
                         'the warning')
            app.key('alt+b')  # its 0 clears the warning, 30h is the digit 0
            field('0')
            app.type('a1')
            field('0A1')
            app.key('ctrl+h')
            field('0A')
            # Had either typed a character, it would stand before the B.
            app.key('alt+x', 'ctrl+1', 'b')
            field('0AB')
            app.key('ctrl+m')
            app.wait_for(lambda: app.shot().logical(0, 0) == 15, 'the editor')
            app.close_window()
            app.ends_with(0)
            self.assertEqual(sorted(os.listdir(os.path.join(app.folder, 'cars'))),
                             ['0AB.mat', 'OLD.MAT'])


if __name__ == '__main__':
    e2e.run_tests()
