"""At start the program removes the hidden temporary files that a process of its own, killed in
the middle of a write, left in any folder it writes in ("cars", the rescue folders, the window's
settings folder, the journal's folder, the working folder); those of an instance still running,
and those another machine sharing the folder made, stay."""

import os
import socket
import subprocess
import unittest

import e2e

OPTIONS = e2e.options()


def machine():
    """This machine's name as the program's hidden files carry it."""
    name = ''.join(c if c.isalnum() and c.isascii() or c in '._-' else '_'
                   for c in socket.gethostname()[:64])
    return name or 'localhost'


class Leftovers(unittest.TestCase):
    def test_a_dead_process_s_file_goes_a_live_one_s_stays(self):
        ended = subprocess.Popen(['true'])
        ended.wait()
        dead, live, here = ended.pid, os.getpid(), machine()
        files = {f'cars/.quardovin-{dead}-1.tmp': b'half a car',
                 f'cars/.quardovin-{dead}-2.probe': b'',
                 f'cars/.quardovin-{here}-{dead}-3.tmp': b'half a car',
                 f'cars/.quardovin-{live}-1.tmp': b'being written',
                 f'cars/.quardovin-{here}-{live}-2.tmp': b'being written',
                 f'cars/.quardovin-elsewhere-{dead}-4.tmp': b'another machine writes',
                 f'.quardovin-{here}-{dead}-5.tmp': b'half a rescue',
                 'cars/OLD.MAT': bytes(450)}
        reference = e2e.Reference(OPTIONS.frames)
        user = e2e.UserFolders()
        # What a killed run left in the user's folders: the settings, the journal, the rescues.
        folders = [os.path.join(user.config, 'quardovin'), user.journal_folder(),
                   os.path.join(user.data, 'quardovin', 'rescue'),
                   os.path.join(user.runtime, 'quardovin')]
        for folder in folders:
            os.makedirs(folder)
            for name in (f'.quardovin-{here}-{dead}-1.tmp', f'.quardovin-{here}-{live}-1.tmp'):
                with open(os.path.join(folder, name), 'wb') as file:
                    file.write(b'x')
        try:
            with e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary, files, user=user) as app:
                app.wait_for_frame(reference.frame('first'), 'the menu')
                self.assertEqual(sorted(os.listdir(os.path.join(app.folder, 'cars'))),
                                 sorted([f'.quardovin-{live}-1.tmp',
                                         f'.quardovin-{here}-{live}-2.tmp',
                                         f'.quardovin-elsewhere-{dead}-4.tmp', 'OLD.MAT']))
                self.assertEqual(app.read(f'cars/.quardovin-{live}-1.tmp'), b'being written')
                self.assertEqual(sorted(os.listdir(app.folder)), ['cars'])
                for folder in folders:
                    self.assertEqual(os.listdir(folder), [f'.quardovin-{here}-{live}-1.tmp'],
                                     folder)
        finally:
            user.remove()


if __name__ == '__main__':
    e2e.run_tests()
