"""From a command prompt, `quardovin --help`, `--version` and a bad option read as a console
program's do: typed without `.exe`, `quardovin` is quardovin.com (cmd takes .COM before .EXE),
which runs quardovin.exe beside it with the same command line and standard streams, waits for it
and ends with its exit code, which is cmd's %ERRORLEVEL%. The help names Windows' ends and README.txt,
never the signals and man page of Linux; every line fits 80 columns."""

import os
import unittest

import wine_e2e

OPTIONS = wine_e2e.options()


class Console(unittest.TestCase):
    def cmd(self, line):
        """`cmd /c LINE` in the programs' folder: (exit code, standard output, standard error)."""
        wine = wine_e2e.Wine(OPTIONS.wine)
        folder = os.path.dirname(os.path.abspath(OPTIONS.exe))
        code, out, err = wine.run('cmd', '/c', f'cd /d Z:{folder} && {line}')
        return code, out.decode(), err.decode()

    def test_help_version_and_a_bad_option_with_their_exit_codes(self):
        code, out, err = self.cmd('quardovin --help')
        self.assertEqual((code, err), (0, ''))
        self.assertTrue(out.startswith('Usage: quardovin '), out)
        for words in ('--scale', '--from-desktop', 'cars\\NAME.mat', 'Alt+F4', 'logging off',
                      'Ctrl+C, Ctrl+Break', 'README.txt'):
            self.assertIn(words, out)
        for words in ('SIGINT', 'SIGHUP', 'man quardovin', 'cars/NAME.mat'):
            self.assertNotIn(words, out)
        self.assertEqual([line for line in out.splitlines() if len(line) > 80], [])

        # The twin starts quardovin.exe by its full name, with which the program finds the
        # notices beside itself (started by cmd as typed, it would see only "quardovin").
        code, out, err = self.cmd('quardovin --version')
        self.assertEqual((code, err), (0, ''))
        self.assertEqual(out.splitlines()[0], f'quardovin {OPTIONS.program_version}')
        self.assertRegex(out.splitlines()[-1],
                         r'^Third-party notices: Z:\\.*\\THIRD-PARTY\.txt$')

        code, out, err = self.cmd('quardovin --bogus')
        self.assertEqual((code, out), (2, ''))
        self.assertTrue(err.startswith("quardovin: unknown option '--bogus'\r\n"), err)
        self.assertIn('Usage: quardovin ', err)
        code, out, err = self.cmd('quardovin --scale 9')
        self.assertEqual((code, out), (2, ''))
        self.assertIn('the scale must be a whole number from 1 to 8', err)


if __name__ == '__main__':
    unittest.main(verbosity=2)
