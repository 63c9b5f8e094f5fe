"""Keys reach the program as DOS key codes: cursor keys as 0 and a scan code, printable
characters from the keyboard layout as text, Enter, Backspace; held keys repeat; Alt+Enter
belongs to the window and never reaches the program."""

import unittest

import e2e

OPTIONS = e2e.options()


class Keys(unittest.TestCase):
    def test_menu_and_name_field(self):
        reference = e2e.Reference(OPTIONS.frames)
        font = reference.font()
        first = reference.frame('first')
        self.assertEqual(first[0], 'text')
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
            app.wait_for_frame(first, 'the menu')

            def marker_on(row):
                def check():
                    rows = app.shot().text_cells(font)
                    return all((rows[r - 1][22][0] == '>') == (r == row) for r in (7, 8, 9))
                app.wait_for(check, f'the menu cursor on row {row}')

            def field(text):
                # The name field, columns 30..37 of row 13, padded with spaces.
                want = text.ljust(8)
                app.wait_for(lambda: app.shot().text_row(font, 13)[29:37] == want,
                             f'the name field showing {want!r}')

            marker_on(7)
            for keys, row in [(['Down'], 8), (['Up', 'Up'], 9), (['Down'], 7)]:
                app.key(*keys)
                marker_on(row)
            app.type('P')  # a capital P is code 80, as Down's scan code is
            marker_on(8)
            app.key('Up')
            marker_on(7)

            app.key('KP_Enter')
            app.wait_for(lambda: app.shot().text_row(font, 13)[9:26] == 'Name of the file:',
                         'the name prompt')
            app.type('aB1')  # capitals are not taken, lower case is stored as capitals
            field('A1')
            app.key('BackSpace', 'Escape', 'Tab', 'Left', 'F1')
            field('A')
            app.x.xdotool('keydown', 'c')
            try:
                field('ACCCCCCC')  # the key repeats until the field is full
            finally:
                app.x.xdotool('keyup', 'c')
            # Alt+Enter goes to the window (fullscreen and back): had Enter reached the field,
            # the name was taken and the editor would start.
            app.key('alt+Return', 'alt+Return', 'BackSpace')
            field('ACCCCCC')

            app.key('Return')
            app.wait_for(lambda: app.shot().logical(0, 0) == 15, 'the editor')
            app.close_window()
            self.assertEqual(app.wait_exit(), 0)


if __name__ == '__main__':
    e2e.run_tests()
