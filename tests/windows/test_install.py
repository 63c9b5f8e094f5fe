"""What `make windows` packs: the zip holds the programs as shipped (stripped) and their text files
with CR LF; the installer installs silently (/S) for the user alone into
%LOCALAPPDATA%\\Programs\\Quardovin or a folder given with /D, which the next install remembers and
goes over; it writes a Start-menu entry and an uninstall entry with the size, a link and the
folder; the installed program runs; neither the installer nor the uninstaller goes over a running
program (exit code 2 and a line, every file left as it was); the uninstaller takes away everything
it put there and nothing else. The files' own contents (manifests, versions, icons, no debug
sections): tests/package/windows_files_test.py."""

import os
import re
import shutil
import unittest
import zipfile

import wine_e2e
from wine_e2e import e2e

OPTIONS = wine_e2e.options()
STAGE = os.path.join(os.path.dirname(OPTIONS.zip), 'stage')
PROGRAMS = ['carpng.exe', 'quardovin.com', 'quardovin.exe']
FILES = sorted(['LICENSE.txt', 'README.txt', 'THIRD-PARTY.txt'] + PROGRAMS)
UNINSTALL_KEY = r'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quardovin'


def read(path):
    with open(path, 'rb') as file:
        return file.read()


def windows_path(folder):
    """The Windows name of a folder of the prefix's drive C."""
    tail = folder.split(os.sep + 'drive_c' + os.sep, 1)[1]
    return 'C:\\' + tail.replace(os.sep, '\\')


class Packages(unittest.TestCase):
    def test_the_zip_holds_the_programs_as_shipped(self):
        with zipfile.ZipFile(OPTIONS.zip) as archive:
            self.assertEqual(sorted(archive.namelist()), FILES)
            for name in PROGRAMS:
                self.assertEqual(archive.read(name), read(os.path.join(STAGE, name)), name)
            for text in ('LICENSE.txt', 'README.txt', 'THIRD-PARTY.txt'):
                lines = archive.read(text).split(b'\n')
                self.assertTrue(all(line.endswith(b'\r') for line in lines[:-1]), text)

    def test_install_upgrade_and_uninstall(self):
        wine = wine_e2e.Wine(OPTIONS.wine)
        default = wine.local('Programs', 'Quardovin')
        chosen = wine.local('Programs', 'CarEditor')
        shortcut = wine.roaming('Microsoft', 'Windows', 'Start Menu', 'Programs', 'Quardovin.lnk')

        def entry():
            """The uninstall entry's values, {name: value}; None when there is none."""
            code, out, _ = wine.run('reg', 'query', UNINSTALL_KEY)
            if code != 0:
                return None
            values = re.findall(r'^\s+(\S+)\s+REG_\w+\s+(.*?)\s*$', out.decode(errors='replace'),
                                re.M)
            return dict(values)

        def installed_as_shipped(folder):
            self.assertEqual(sorted(os.listdir(folder)), sorted(FILES + ['uninstall.exe']))
            for name in PROGRAMS:
                self.assertEqual(read(os.path.join(folder, name)), read(os.path.join(STAGE, name)))
            # The Start menu's entry starts the program with --from-desktop.
            self.assertIn('--from-desktop'.encode('utf-16-le'), read(shortcut))
            values = entry()
            self.assertIsNotNone(values)
            self.assertEqual(values['DisplayName'], 'Quardovin')
            self.assertEqual(values['InstallLocation'], windows_path(folder))
            self.assertIn('uninstall.exe', values['UninstallString'])
            self.assertRegex(values['URLInfoAbout'], r'^https://')
            # In KB, as Apps & features reads it: the folder's files, within a rounding.
            size = sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))
            self.assertLessEqual(abs(int(values['EstimatedSize'], 16) - size // 1024), 8, values)

        def uninstall(folder, *args, code=0):
            got, _, err = wine.run(os.path.join(folder, 'uninstall.exe'), '/S', *args)
            self.assertEqual(got, code, err)
            return err

        def uninstalled(folder, kept):
            # The uninstaller goes on from a copy of itself after it returns: a new wine
            # process, whose start took over a minute on a loaded machine.
            e2e.wait_for(lambda: not os.path.exists(os.path.join(folder, 'uninstall.exe')),
                         'the uninstall', timeout=180)
            e2e.wait_for(lambda: os.listdir(folder) == kept if kept else
                         not os.path.exists(folder), 'the folder emptied')
            self.assertFalse(os.path.exists(shortcut))
            self.assertIsNone(entry())

        # A prefix left by a run cut short starts clean.
        for folder in (default, chosen):
            shutil.rmtree(folder, ignore_errors=True)
        if os.path.exists(shortcut):
            os.remove(shortcut)
        wine.run('reg', 'delete', UNINSTALL_KEY, '/f')

        with self.subTest(round='the default folder'):
            code, _, err = wine.run(OPTIONS.setup, '/S', timeout=120)
            self.assertEqual(code, 0, err)
            installed_as_shipped(default)
            code, out, _ = wine.run(os.path.join(default, 'carpng.exe'), '--version')
            self.assertEqual((code, out), (0, f'carpng {OPTIONS.program_version}\r\n'.encode()))
            reference = e2e.Reference(OPTIONS.frames)
            with e2e.Xvfb() as x, wine_e2e.WineApp(
                    x, wine, os.path.join(default, 'quardovin.exe')) as app:
                app.wait_for_frame(reference.frame('first'), 'the installed program\'s menu')
                app.close_window()
                self.assertEqual(app.wait_exit(), 0)
            uninstall(default)
            uninstalled(default, [])

        with self.subTest(round='a folder of the user\'s, remembered, beside a car folder'):
            code, _, err = wine.run(OPTIONS.setup, '/S', '/D=' + windows_path(chosen),
                                    timeout=120)
            self.assertEqual(code, 0, err)
            installed_as_shipped(chosen)
            # The next install goes over the same folder without being told.
            os.remove(os.path.join(chosen, 'README.txt'))
            code, _, err = wine.run(OPTIONS.setup, '/S', timeout=120)
            self.assertEqual(code, 0, err)
            installed_as_shipped(chosen)
            self.assertFalse(os.path.exists(default))

            os.makedirs(os.path.join(chosen, 'cars'))
            with open(os.path.join(chosen, 'cars', 'MINE.mat'), 'wb') as car:
                car.write(bytes(450))
            before = {n: os.stat(os.path.join(chosen, n)).st_mtime_ns for n in FILES}
            with e2e.Xvfb() as x, wine_e2e.WineApp(
                    x, wine, os.path.join(chosen, 'quardovin.exe')) as app:
                # Over a running program neither goes on: a line says why, nothing changes.
                code, _, err = wine.run(OPTIONS.setup, '/S', timeout=120)
                self.assertEqual(code, 2, err)
                self.assertIn(b'Quardovin is running from ', err)
                # The uninstaller returns once it has started the copy of itself it goes on
                # from (so that it can remove itself), which tells it on standard error; run in
                # place (_?=) it is waited for and ends with 2 itself.
                self.assertIn(b'close it, then uninstall again', uninstall(chosen))
                err = uninstall(chosen, '_?=' + windows_path(chosen), code=2)
                self.assertIn(b'close it, then uninstall again', err)
                self.assertEqual(sorted(os.listdir(chosen)),
                                 sorted(FILES + ['cars', 'uninstall.exe']))
                self.assertEqual({n: os.stat(os.path.join(chosen, n)).st_mtime_ns
                                  for n in FILES}, before)
                self.assertIsNotNone(entry())
                app.close_window()
                self.assertEqual(app.wait_exit(), 0)
            uninstall(chosen)
            uninstalled(chosen, ['cars'])
            self.assertEqual(os.listdir(os.path.join(chosen, 'cars')), ['MINE.mat'])
            shutil.rmtree(chosen)


if __name__ == '__main__':
    e2e.run_tests()
