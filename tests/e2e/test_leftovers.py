"""At start the program removes the hidden temporary files that a process of its own, killed in
the middle of a save, left in "cars"; those of an instance still running stay."""

import os
import subprocess
import unittest

import e2e

OPTIONS = e2e.options()


class Leftovers(unittest.TestCase):
    def test_a_dead_process_s_file_goes_a_live_one_s_stays(self):
        ended = subprocess.Popen(['true'])
        ended.wait()
        dead, live = ended.pid, os.getpid()
        files = {f'cars/.quardovin-{dead}-1.tmp': b'half a car',
                 f'cars/.quardovin-{dead}-2.probe': b'',
                 f'cars/.quardovin-{live}-1.tmp': b'being written',
                 'cars/OLD.MAT': bytes(450)}
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary, files) as app:
            app.wait_for_frame(reference.frame('first'), 'the menu')
            self.assertEqual(sorted(os.listdir(os.path.join(app.folder, 'cars'))),
                             sorted([f'.quardovin-{live}-1.tmp', 'OLD.MAT']))
            self.assertEqual(app.read(f'cars/.quardovin-{live}-1.tmp'), b'being written')


if __name__ == '__main__':
    e2e.run_tests()
