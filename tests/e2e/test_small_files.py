"""The small files the program reads for itself — the window's settings and the desktop's
user-dirs.dirs — are read only when they are plain files: a FIFO or a link to /dev/zero in their
place is "not there", with one line on standard error. The window opens, F12 does not freeze the
editor (no click is lost meanwhile), and SIGTERM still saves the car. A screenshot that fails
names its folder whole and, started from the desktop, says so in the window's title a while."""

import os
import re
import signal
import shutil
import tempfile
import unittest

import e2e

OPTIONS = e2e.options()

SHOT = re.compile(r'^quardovin-\d{8}-\d{6}(-\d+)?\.png$')


def put_odd_file(path, kind):
    """A FIFO, or a link to /dev/zero, at `path`."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if kind == 'fifo':
        os.mkfifo(path)
    else:
        os.symlink('/dev/zero', path)


class SmallFiles(unittest.TestCase):
    def setUp(self):
        self.config = tempfile.mkdtemp(prefix='quardovin-config-')

    def tearDown(self):
        shutil.rmtree(self.config, ignore_errors=True)

    def test_an_odd_user_dirs_file_neither_freezes_f12_nor_stops_sigterm(self):
        reference = e2e.Reference(OPTIONS.frames)
        for kind in ('fifo', 'zero'):
            with self.subTest(kind=kind):
                shutil.rmtree(self.config)
                put_odd_file(os.path.join(self.config, 'user-dirs.dirs'), kind)
                # No XDG_PICTURES_DIR: user-dirs.dirs is where the pictures folder is looked up.
                with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary, config=self.config,
                                              env={'XDG_PICTURES_DIR': None}) as app:
                    app.reach_editor(reference, 'odd' + kind)
                    # The key and a click right after it, in one go: the click counts.
                    app.key('F12')
                    app.clicks([e2e.palette_point(12), e2e.cell_point(1, 4, 4)])
                    app.wait_for(lambda: app.shot().logical(*e2e.preview_point(1, 4, 4)) == 12,
                                 'the click after F12 painting')
                    app.wait_for(lambda: [n for n in os.listdir(app.folder) if SHOT.match(n)],
                                 'the screenshot in the working folder')
                    app.process.send_signal(signal.SIGTERM)
                    app.ends_with(0)
                    saved = e2e.Car(app.read(f'cars/ODD{kind.upper()}.mat'))
                    self.assertEqual(saved.colour(1, 4, 4), 12)
                    errors = app.process.stderr.read().decode()
                    self.assertIn('user-dirs.dirs: not a plain file', errors)
                    self.assertEqual(len(errors.splitlines()), 1, errors)

    def test_an_odd_settings_file_leaves_the_window_as_new(self):
        for kind in ('fifo', 'zero'):
            with self.subTest(kind=kind):
                shutil.rmtree(self.config)
                put_odd_file(os.path.join(self.config, 'quardovin', 'window'), kind)
                with e2e.Xvfb(1280, 1024) as x, \
                        e2e.App(x, OPTIONS.binary, config=self.config) as app:
                    self.assertEqual(app.size(), (1280, 960))  # the first start's window
                    app.wait_for_frame(e2e.Reference(OPTIONS.frames).frame('first'),
                                       'the first frame')
                    app.close_window()
                    app.ends_with(0)
                    errors = app.process.stderr.read().decode()
                    self.assertIn('quardovin/window: not a plain file', errors)
                    self.assertEqual(len(errors.splitlines()), 1, errors)

    def test_a_failed_screenshot_names_its_folder_and_shows_in_the_title(self):
        # /sys takes no new file, even from root; the shot goes to the working folder there.
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary, args=['--from-desktop', '-C', '/sys'],
                                      env={'XDG_PICTURES_DIR': None}) as app:
            app.wait_for_frame(e2e.Reference(OPTIONS.frames).frame('first'), 'the first frame')
            self.assertEqual(app.title(), 'QUARDOVIN')
            app.key('F12')
            notice = 'QUARDOVIN - no screenshot: cannot write in /sys: Permission denied'
            app.wait_for(lambda: app.title() == notice, 'the notice in the title')
            app.wait_for(lambda: app.title() == 'QUARDOVIN', 'the title as before')
            app.close_window()
            app.ends_with(0)
            errors = app.process.stderr.read().decode()
            self.assertEqual(errors, 'quardovin: no screenshot: cannot write in /sys: '
                                     'Permission denied\n')


if __name__ == '__main__':
    e2e.run_tests()
