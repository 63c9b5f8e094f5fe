"""The Windows program under wine, driven as tests/e2e/ drives the Linux window: a WineApp is
e2e.App's program started through tools/windows/wine-run.sh in the build's own wine prefix.

Wine sets APPDATA and LOCALAPPDATA itself, so the program's settings and rescue folders are the
prefix user's (never the developer's): each run starts and ends with them gone, and the tests that
use the prefix take the CTest resource lock "wine-user" one at a time.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
import e2e  # noqa: E402


def options():
    """The paths CTest hands every scenario: the Windows programs, wine's wrapper, the native
    reference (e2e_frames) and the Linux build of the program."""
    parser = argparse.ArgumentParser()
    for name in ('--exe', '--carpng', '--wine', '--frames', '--linux', '--setup', '--zip',
                 '--program-version'):
        parser.add_argument(name)
    parsed, rest = parser.parse_known_args()
    sys.argv = sys.argv[:1] + rest
    return parsed


class Wine:
    """The build's wine prefix, through its wrapper."""

    def __init__(self, runner):
        self.runner = runner
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(runner))))
        self.prefix = os.environ.get('QUARDOVIN_WINEPREFIX',
                                     os.path.join(root, 'build', 'windows', 'wine'))

    def run(self, *args, timeout=e2e.DEFAULT_TIMEOUT, env=None):
        """A Windows program run to its end: (exit code, standard output, standard error)."""
        result = subprocess.run([self.runner, *map(str, args)], capture_output=True,
                                timeout=timeout, env=env)
        return result.returncode, result.stdout, result.stderr

    def user(self):
        """The prefix user's profile folder (drive_c/users/NAME), made on the first run."""
        # The first run of the prefix makes it (wineboot): far longer than a program's start.
        self.run('cmd', '/c', 'exit', timeout=180)
        users = [path for path in glob.glob(os.path.join(self.prefix, 'drive_c', 'users', '*'))
                 if os.path.basename(path) != 'Public']
        assert len(users) == 1, f'wine prefix users: {users}'
        return users[0]

    def roaming(self, *parts):
        return os.path.join(self.user(), 'AppData', 'Roaming', *parts)

    def local(self, *parts):
        return os.path.join(self.user(), 'AppData', 'Local', *parts)

    def forget_program(self):
        """Takes away the program's own folders of the prefix user: its settings and rescues."""
        for folder in (self.roaming('Quardovin'), self.local('Quardovin')):
            shutil.rmtree(folder, ignore_errors=True)


class WineApp(e2e.App):
    """quardovin.exe in its window under wine, run in a temporary folder of its own (as e2e.App
    runs the Linux program), the prefix user's Quardovin folders gone before and after."""

    def __init__(self, xvfb, wine, exe, files=None, args=(), forget=True):
        self.x = xvfb
        self.wine = wine
        self.folder = tempfile.mkdtemp(prefix='quardovin-wine-e2e-')
        self._own_config = False
        self.config = self.pictures = self.data = None
        # forget=False keeps the prefix user's Quardovin folders, for a run that follows another.
        self._forget = forget
        if forget:
            wine.forget_program()
        for path, data in (files or {}).items():
            full = os.path.join(self.folder, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'wb') as file:
                file.write(data)
        self._others = set(self._search('--name', '^QUARDOVIN$'))
        self.process = subprocess.Popen([wine.runner, exe, *args], cwd=self.folder,
                                        env=xvfb.env(), stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        try:
            self.window = int(e2e.wait_for(self._find_window,
                                           'the window titled QUARDOVIN').split()[0])
        except BaseException:
            self.stop()
            raise

    def _program_windows(self):
        # Wine gives every window of the program (hidden ones too) the class quardovin.exe: the
        # window is the one titled QUARDOVIN.
        return self._search('--name', '^QUARDOVIN$')

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdout, self.process.stderr):
            stream.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        if self._forget:
            self.wine.forget_program()

    def rescued(self):
        """The drawings kept in the prefix user's rescue folder: {file name: bytes}."""
        return e2e.files_in(self.wine.local('Quardovin', 'rescue'))

    def windows(self):
        """The ids of the top windows titled QUARDOVIN (the program's, and its message box)."""
        result = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^QUARDOVIN$'],
                                env=self.x.env(), capture_output=True, text=True)
        return [int(w) for w in result.stdout.split()]

    def owned_box(self):
        """The message box the program shows, once it is there, after checking that it is the
        window's own (the display server's WM_TRANSIENT_FOR names the window), stacked above it,
        and drawn (its own pixels are not of one colour), while the program waits for it."""
        box = self.wait_for(lambda: [w for w in self.windows() if w != self.window],
                            'the message box')[0]
        env = self.x.env()
        owner = subprocess.run(['xprop', '-id', str(box), 'WM_TRANSIENT_FOR'], env=env,
                               capture_output=True, text=True, timeout=e2e.DEFAULT_TIMEOUT).stdout
        assert re.search(rf'window id # 0x0*{self.window:x}\b', owner), \
            f'the box {box:#x} is not the window {self.window:#x}\'s own: {owner!r}'
        # xwininfo lists the root's children from the top of the stack down.
        tree = subprocess.run(['xwininfo', '-root', '-children'], env=env, capture_output=True,
                              text=True, timeout=e2e.DEFAULT_TIMEOUT).stdout
        order = [int(w, 16) for w in re.findall(r'^\s*(0x[0-9a-f]+) ', tree, re.M)]
        assert order.index(box) < order.index(self.window), f'the box is under the window: {tree}'

        def drawn():
            xwd = subprocess.run(['xwd', '-id', str(box), '-silent'], env=env,
                                 capture_output=True, timeout=e2e.DEFAULT_TIMEOUT).stdout
            ppm = subprocess.run(['/usr/bin/convert', 'xwd:-', 'ppm:-'], input=xwd,
                                 capture_output=True, timeout=e2e.DEFAULT_TIMEOUT).stdout
            pixels = e2e._parse_ppm(ppm).rgb if ppm else b''
            return len(set(pixels[i:i + 3] for i in range(0, len(pixels), 3))) > 2
        self.wait_for(drawn, 'the box drawn')
        assert self.process.poll() is None, 'the program ended with the box up'
        return box
