"""Without a display the program says so in one line on standard error and ends with exit
code 1 before its menu; standard output stays the program's own."""

import os
import subprocess
import tempfile
import unittest

import e2e

OPTIONS = e2e.options()


class NoDisplay(unittest.TestCase):
    def test_no_display_is_one_line_and_exit_code_1(self):
        # A display number far above those the tests' servers take, with no server behind it.
        display = next(f':{n}' for n in range(6000, 7000)
                       if not os.path.exists(f'/tmp/.X11-unix/X{n}')
                       and not os.path.exists(f'/tmp/.X{n}-lock'))
        for case, display_value in (('no DISPLAY', None), ('a display nobody serves', display)):
            with self.subTest(case=case), tempfile.TemporaryDirectory() as folder:
                env = {k: v for k, v in os.environ.items()
                       if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER')}
                if display_value:
                    env['DISPLAY'] = display_value
                result = subprocess.run([OPTIONS.binary], cwd=folder, env=env,
                                        capture_output=True, timeout=e2e.DEFAULT_TIMEOUT)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b'')
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn('no display', lines[0])
                self.assertEqual(os.listdir(folder), [])


if __name__ == '__main__':
    e2e.run_tests()
