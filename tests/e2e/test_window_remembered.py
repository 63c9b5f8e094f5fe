"""The window opens at the size and in the full-screen state it had when it was last closed;
the first start, and a start with a damaged settings file, are as ever; --window, --fullscreen
and --scale (a window) take precedence over what was remembered."""

import os
import shutil
import tempfile
import unittest

import e2e

OPTIONS = e2e.options()

# A screen whose default window (2560 x 1920, 4 x) differs from the size the test leaves.
SCREEN = (2600, 2000)
DEFAULT = (2560, 1920)


def settings(config):
    with open(os.path.join(config, 'quardovin', 'window')) as file:
        return dict(line.split() for line in file if line.strip() and not line.startswith('#'))


class WindowRemembered(unittest.TestCase):
    def setUp(self):
        self.config = tempfile.mkdtemp(prefix='quardovin-config-')

    def tearDown(self):
        shutil.rmtree(self.config, ignore_errors=True)

    def start(self, x, *args):
        return e2e.App(x, OPTIONS.binary, args=args, config=self.config)

    def close(self, app, shown=True):
        """Closes the window in the menu, once it shows the first frame when `shown`."""
        if shown:
            app.wait_for_frame(e2e.Reference(OPTIONS.frames).frame('first'), 'the first frame')
        app.close_window()
        app.ends_with(0)

    def test_closed_at_a_size_opens_at_it_again(self):
        with e2e.Xvfb(*SCREEN) as x:
            with self.start(x) as app:
                self.assertEqual(app.size(), DEFAULT)  # the first start, as ever
                app.resize(1920, 1440)
                self.close(app)
            self.assertEqual(settings(self.config),
                             {'width': '1920', 'height': '1440', 'fullscreen': 'no'})
            with self.start(x) as app:
                self.assertEqual(app.size(), (1920, 1440))
                self.close(app)

    def test_a_damaged_settings_file_gives_the_default(self):
        os.makedirs(os.path.join(self.config, 'quardovin'))
        for damage in (b'width banana\nheight 1440\n', b'\x00\xff' * 100, b''):
            with self.subTest(damage=damage[:12]), e2e.Xvfb(*SCREEN) as x:
                with open(os.path.join(self.config, 'quardovin', 'window'), 'wb') as file:
                    file.write(damage)
                with self.start(x) as app:
                    self.assertEqual(app.size(), DEFAULT)
                    self.close(app)
                self.assertEqual(settings(self.config)['width'], str(DEFAULT[0]))

    def test_full_screen_is_remembered_and_the_options_come_first(self):
        # No window manager runs on the test's server to carry full screen out, so the state
        # the program holds is read back from the file it writes at its end.
        with e2e.Xvfb(*SCREEN) as x:
            with self.start(x, '--fullscreen', '--scale', '2') as app:
                self.close(app, shown=False)
            full = {'width': '1280', 'height': '960', 'fullscreen': 'yes'}
            self.assertEqual(settings(self.config), full)
            with self.start(x) as app:
                self.close(app, shown=False)
            self.assertEqual(settings(self.config), full)
            with self.start(x, '--window') as app:
                self.assertEqual(app.size(), (1280, 960))
                self.close(app)
            self.assertEqual(settings(self.config)['fullscreen'], 'no')
            # --scale asks for a window of its size, whatever full screen was remembered.
            with self.start(x, '--fullscreen') as app:
                self.close(app, shown=False)
            self.assertEqual(settings(self.config)['fullscreen'], 'yes')
            with self.start(x, '--scale', '1') as app:
                self.assertEqual(app.size(), (640, 480))
                self.close(app)
            self.assertEqual(settings(self.config),
                             {'width': '640', 'height': '480', 'fullscreen': 'no'})


if __name__ == '__main__':
    e2e.run_tests()
