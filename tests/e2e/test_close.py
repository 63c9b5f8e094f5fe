"""Closing the window, or a signal that stands for it (SIGINT, SIGTERM, and SIGHUP when the
terminal closes), ends the program as the program has said: in the menu with exit code 0 and
nothing written, in the editor by saving the car."""

import os
import signal
import unittest

import e2e

OPTIONS = e2e.options()


class Close(unittest.TestCase):
    def test_in_the_menu_ends_with_nothing_written(self):
        reference = e2e.Reference(OPTIONS.frames)
        first = reference.frame('first')
        for how in ('window', 'SIGINT', 'SIGTERM', 'SIGHUP'):
            with self.subTest(how=how), e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
                self.assertEqual(first[0], 'text')
                app.wait_for_frame(first, 'the menu')
                if how == 'window':
                    app.close_window()
                else:
                    app.process.send_signal(getattr(signal, how))
                self.assertEqual(app.wait_exit(), 0)
                self.assertEqual(app.process.stdout.read(), b'')
                self.assertEqual(os.listdir(app.folder), [])

    def test_in_the_editor_saves_the_car(self):
        reference = e2e.Reference(OPTIONS.frames)
        for how in ('window', 'SIGTERM', 'SIGHUP'):
            with self.subTest(how=how), e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
                app.reach_editor(reference, 'shut1')
                app.click(150, 469)  # colour 7
                app.click(10, 10)    # the first cell of the left picture
                app.wait_for(lambda: app.shot().logical(1, 1) == 7, 'the painted cell')
                if how == 'window':
                    app.close_window()
                else:
                    app.process.send_signal(getattr(signal, how))
                app.ends_with(0)
                with open(os.path.join(app.folder, 'cars', 'SHUT1.mat'), 'rb') as car:
                    data = car.read()
                self.assertEqual(len(data), 450)
                self.assertEqual(data[0], 7)

    def test_under_nohup_a_hang_up_does_not_end_it(self):
        reference = e2e.Reference(OPTIONS.frames)
        ignore = (lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary, preexec=ignore) as app:
            app.wait_for_frame(reference.frame('first'), 'the menu')
            app.process.send_signal(signal.SIGHUP)
            # Still there, and still taking keys: the menu's cursor moves.
            app.key('Down')
            app.wait_for_frame(reference.frame('menu', 'Down'), 'the cursor on the second option')
            app.close_window()
            self.assertEqual(app.wait_exit(), 0)


if __name__ == '__main__':
    e2e.run_tests()
