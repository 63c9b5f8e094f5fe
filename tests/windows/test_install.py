"""What `make windows` packs: the zip holds both programs as built, their text files with CR LF;
the installer installs silently (/S) for the user alone into %LOCALAPPDATA%\\Programs\\Quardovin
with a Start-menu entry and an uninstall entry, the installed program runs, and the uninstaller
takes away everything it put there and nothing else."""

import os
import shutil
import unittest
import zipfile

import wine_e2e
from wine_e2e import e2e

OPTIONS = wine_e2e.options()
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data')
FILES = ['LICENSE.txt', 'README.txt', 'THIRD-PARTY.txt', 'carpng.exe', 'quardovin.exe']
UNINSTALL_KEY = r'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quardovin'


def read(path):
    with open(path, 'rb') as file:
        return file.read()


class Packages(unittest.TestCase):
    def test_the_zip_holds_the_programs_as_built(self):
        with zipfile.ZipFile(OPTIONS.zip) as archive:
            self.assertEqual(sorted(archive.namelist()), FILES)
            self.assertEqual(archive.read('quardovin.exe'), read(OPTIONS.exe))
            self.assertEqual(archive.read('carpng.exe'), read(OPTIONS.carpng))
            for text in ('LICENSE.txt', 'README.txt', 'THIRD-PARTY.txt'):
                lines = archive.read(text).split(b'\n')
                self.assertTrue(all(line.endswith(b'\r') for line in lines[:-1]), text)

    def test_the_program_carries_the_shipped_icons(self):
        exe = read(OPTIONS.exe)
        for side in (16, 24, 32, 48, 64, 128, 256):
            self.assertIn(read(os.path.join(DATA, 'icons', f'{side}x{side}.png')), exe, side)

    def test_silent_install_runs_and_uninstalls_everything(self):
        wine = wine_e2e.Wine(OPTIONS.wine)
        folder = wine.local('Programs', 'Quardovin')
        shortcut = wine.roaming('Microsoft', 'Windows', 'Start Menu', 'Programs', 'Quardovin.lnk')

        def uninstall_entry():
            code, out, _ = wine.run('reg', 'query', UNINSTALL_KEY)
            return out.decode(errors='replace') if code == 0 else None

        # A prefix left by a run cut short starts clean.
        shutil.rmtree(folder, ignore_errors=True)
        if os.path.exists(shortcut):
            os.remove(shortcut)
        wine.run('reg', 'delete', UNINSTALL_KEY, '/f')

        for round_ in ('alone', 'beside a car folder of the user'):
            with self.subTest(round=round_):
                code, _, err = wine.run(OPTIONS.setup, '/S', timeout=120)
                self.assertEqual(code, 0, err)
                self.assertEqual(sorted(os.listdir(folder)), sorted(FILES + ['uninstall.exe']))
                self.assertEqual(read(os.path.join(folder, 'quardovin.exe')), read(OPTIONS.exe))
                self.assertEqual(read(os.path.join(folder, 'carpng.exe')), read(OPTIONS.carpng))
                # The Start menu's entry starts the program with --from-desktop.
                self.assertIn('--from-desktop'.encode('utf-16-le'), read(shortcut))
                entry = uninstall_entry()
                self.assertIsNotNone(entry)
                self.assertIn('Quardovin', entry)
                self.assertIn('uninstall.exe', entry)

                code, out, _ = wine.run(os.path.join(folder, 'carpng.exe'), '--version')
                self.assertEqual((code, out),
                                 (0, f'carpng {OPTIONS.program_version}\r\n'.encode()))
                reference = e2e.Reference(OPTIONS.frames)
                with e2e.Xvfb() as x, wine_e2e.WineApp(
                        x, wine, os.path.join(folder, 'quardovin.exe')) as app:
                    app.wait_for_frame(reference.frame('first'), 'the installed program\'s menu')
                    app.close_window()
                    self.assertEqual(app.wait_exit(), 0)

                kept = round_ != 'alone'
                if kept:
                    os.makedirs(os.path.join(folder, 'cars'))
                    with open(os.path.join(folder, 'cars', 'MINE.mat'), 'wb') as car:
                        car.write(bytes(450))
                code, _, err = wine.run(os.path.join(folder, 'uninstall.exe'), '/S')
                self.assertEqual(code, 0, err)
                # The uninstaller goes on from a copy of itself after it returns: a new wine
                # process, whose start took over a minute on a loaded machine.
                e2e.wait_for(lambda: not os.path.exists(os.path.join(folder, 'uninstall.exe')),
                             'the uninstall', timeout=180)
                e2e.wait_for(lambda: not kept and not os.path.exists(folder) or
                             kept and os.listdir(folder) == ['cars'], 'the folder emptied')
                self.assertFalse(os.path.exists(shortcut))
                self.assertIsNone(uninstall_entry())
                if kept:
                    self.assertEqual(os.listdir(os.path.join(folder, 'cars')), ['MINE.mat'])
                    shutil.rmtree(folder)


if __name__ == '__main__':
    e2e.run_tests()
