"""The command line: --help and --version need no display, write to standard output and end
with 0; a wrong command line is one line and the usage on standard error, exit code 2, and no
window; --scale N opens an N x 640 x 480 window; -C DIR works on DIR/cars as if started there."""

import os
import re
import subprocess
import tempfile
import unittest

import e2e

OPTIONS = e2e.options()

# The font notices of the source tree, which the program of a build tree names.
SOURCE_NOTICES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                              'THIRD-PARTY.md')


def without_display(args):
    """The program run with `args` and no display at all, in an empty folder of its own."""
    with tempfile.TemporaryDirectory() as folder:
        env = {k: v for k, v in os.environ.items()
               if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER')}
        env.update(e2e.user_env(folder, folder))
        result = subprocess.run([OPTIONS.binary, *args], cwd=folder, env=env,
                                capture_output=True, timeout=e2e.DEFAULT_TIMEOUT)
        left = os.listdir(folder)
    return result, left


class CommandLine(unittest.TestCase):
    def test_help_and_version_need_no_display(self):
        result, left = without_display(['--version'])
        self.assertEqual((result.returncode, result.stderr, left), (0, b'', []))
        lines = result.stdout.decode().splitlines()
        self.assertRegex(lines[0], r'^quardovin \d+\.\d+')
        # A build tree has no installed notices: the program it holds names the source tree's.
        self.assertRegex(lines[-1], r'^Third-party notices: /.*THIRD-PARTY\.md$')
        named = lines[-1].split(': ', 1)[1]
        self.assertTrue(os.path.samefile(named, SOURCE_NOTICES), named)

        result, left = without_display(['--help'])
        self.assertEqual((result.returncode, result.stderr, left), (0, b'', []))
        text = result.stdout.decode()
        for option in ('--help', '--version', '--fullscreen', '--window', '--scale', '-C',
                       '--directory', '--from-desktop', 'F12', 'Ctrl+Z', 'Ctrl+Y', 'Alt+Enter'):
            self.assertIn(option, text)
        # Every line of the help, and of the usage a wrong command line gets, fits a terminal
        # of 80 columns.
        wrong, _ = without_display(['--bogus'])
        for line in text.splitlines() + wrong.stderr.decode().splitlines():
            self.assertLessEqual(len(line), 80, line)

    def test_a_wrong_command_line_is_one_line_and_the_usage(self):
        cases = [['--bogus'], ['-x'], ['--scale'], ['--scale', '0'], ['--scale', '9'],
                 ['--scale', 'two'], ['--scale=3x'], ['-C'], ['-C', '/no/such/folder'],
                 ['a-file.mat'], ['--help=1']]
        for args in cases:
            with self.subTest(args=args):
                result, left = without_display(args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b'')
                self.assertEqual(left, [])
                lines = result.stderr.decode().splitlines()
                self.assertRegex(lines[0], r'^quardovin: ')
                self.assertTrue(lines[1].startswith('Usage: quardovin'), lines)
                self.assertNotIn('display', result.stderr.decode())  # no window was tried

        # With a display it is the same: it ends at once, before any window.
        with e2e.Xvfb() as x:
            env = dict(x.env())
            env.update(e2e.user_env('/nonexistent', '/nonexistent'))
            result = subprocess.run([OPTIONS.binary, '--bogus'], env=env, capture_output=True,
                                    timeout=e2e.DEFAULT_TIMEOUT)
            self.assertEqual(result.returncode, 2)
            found = subprocess.run(['xdotool', 'search', '--name', '^QUARDOVIN$'],
                                   env=x.env(), capture_output=True, text=True)
            self.assertEqual(found.stdout.strip(), '')

    def test_scale_opens_a_window_of_that_multiple(self):
        with e2e.Xvfb(1280, 1024) as x:
            for scale, size in ((3, (1920, 1440)), (1, (640, 480))):
                with self.subTest(scale=scale), \
                        e2e.App(x, OPTIONS.binary, args=['--scale', str(scale)]) as app:
                    self.assertEqual(app.size(), size)

    def test_directory_is_worked_in_as_if_started_there(self):
        reference = e2e.Reference(OPTIONS.frames)
        with tempfile.TemporaryDirectory() as elsewhere, e2e.Xvfb() as x, \
                e2e.App(x, OPTIONS.binary, args=['-C', elsewhere]) as app:
            app.reach_editor(reference, 'cdir1')
            app.click(*e2e.EXIT)
            app.ends_with(0)
            with open(os.path.join(elsewhere, 'cars', 'CDIR1.mat'), 'rb') as car:
                self.assertEqual(car.read(), reference.saved('editor', 'cdir1', 200, 400))
            self.assertEqual(os.listdir(app.folder), [])


if __name__ == '__main__':
    e2e.run_tests()
