"""The journal: while the editor runs the drawing is kept on disk, so that an end the program
cannot see (SIGKILL, a crash) loses at most the last second; the next start makes it a rescue
file and says so. The ends that save leave no journal; another instance's is never taken, even
one in another PID namespace whose number here is nobody's; two starts at once rescue a journal
once. A journal that cannot be kept is told once; one only memory took stays on the disk."""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

import e2e

OPTIONS = e2e.options()

LINE = 'quardovin: the drawing cannot be kept while you draw: '


def namespaced(*options, script=None):
    """A command line that runs the program in namespaces of its own, as containers and sandboxes
    do: `options` of unshare(1), and `script`, shell lines run before the program takes the
    shell's place (so its process is the one started). Mapped to root in a user namespace of
    its own when the tests do not run as root, who may unshare without one."""
    command = ['unshare', *options]
    if os.geteuid() != 0:
        command.insert(1, '--map-root-user')
    if script:
        command += ['sh', '-ec', script + '\nexec "$@"', 'sh']
    return command


def full_folder(folder, read_only=False):
    """Shell lines that mount, in the mount namespace of their own, a file system at `folder` of
    64 KB that is full (or read-only)."""
    mount = f'mount -t tmpfs -o size=64k tmpfs "{folder}"'
    if read_only:
        return mount + f'\nmount -o remount,ro "{folder}"'
    return mount + f'\ndd if=/dev/zero of="{folder}/filler" bs=4k 2>/dev/null || true'


def started_in(command, binary):
    """The binary and its first arguments for e2e.App: `command` before the program."""
    return command[0], [*command[1:], binary]

# The journal is written a second after the first change it has not written: within this pause
# after the last change shown, it holds the drawing.
PAUSE = 1.5


def paint(app, car, strokes):
    """Paints (panel, column, row, colour) strokes, one palette and one cell click each, into the
    model `car` too, and waits until the window shows the last."""
    for panel, column, row, colour in strokes:
        app.click(*e2e.palette_point(colour))
        app.click(*e2e.cell_point(panel, column, row))
        car.paint(panel, column, row, colour)
    panel, column, row, colour = strokes[-1]
    x, y = e2e.cell_point(panel, column, row)
    app.wait_for(lambda: app.shot().logical(x - 9, y - 9) == colour, 'the last painted cell')


def wait_journaled(app, car, timeout=e2e.DEFAULT_TIMEOUT):
    """Waits until the journal of `app` holds the car; the time of its drawing file's last
    write."""
    app.wait_for(lambda: app.user.journal_of(app.process.pid) == car.bytes(),
                 'the journal holding the drawing', timeout)
    name = next(n for n in app.user.journals() if n.endswith(f'-{app.process.pid}.mat'))
    return os.stat(os.path.join(app.user.journal_folder(), name)).st_mtime


def killed_after_painting(x, user, reference, name, strokes, how=signal.SIGKILL, timeout=None,
                          **app_options):
    """A run on `user`'s folders that paints `strokes` on a new car `name` and, once the journal
    holds the drawing (within `timeout`), ends by the signal `how`: the car, the time of the
    journal's last write and the run's exit code."""
    with e2e.App(x, OPTIONS.binary, user=user, **app_options) as app:
        car = e2e.Car(reference.saved('editor', name, 200, 400))
        app.reach_editor(reference, name)
        paint(app, car, strokes)
        written = wait_journaled(app, car, *([timeout] if timeout else []))
        app.process.send_signal(how)
        return car, written, app.wait_exit()


def rescued_line(user, car, name):
    return (f'quardovin: a drawing of {car} that was not saved is kept in '
            f'{os.path.join(user.data, "quardovin", "rescue", name)}\n')


def stamp(mtime):
    return time.strftime('%Y%m%d-%H%M%S', time.localtime(mtime))


class Journal(unittest.TestCase):
    def start_again(self, x, user, args=(), binary=None):
        """The next start, on the same user's folders: it reaches the menu as usual, and closing
        it there ends it with 0. What it said on standard error."""
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.App(x, binary or OPTIONS.binary, user=user, args=args) as app:
            app.wait_for_frame(reference.frame('first'), 'the menu')
            app.close_window()
            app.ends_with(0)
            self.assertEqual(app.process.stdout.read(), b'')
            return app.process.stderr.read().decode()

    def test_a_killed_or_crashed_run_is_rescued_at_the_next_start(self):
        reference = e2e.Reference(OPTIONS.frames)
        for how in (signal.SIGKILL, signal.SIGSEGV, signal.SIGABRT):
            with self.subTest(signal=how.name), e2e.Xvfb() as x:
                with e2e.UserFolders() as user:
                    car, written, code = killed_after_painting(
                        x, user, reference, 'kept1', [(1, 3, 4, 12), (2, 9, 9, 10), (1, 15, 15, 14)],
                        how, PAUSE, preexec=e2e.no_core_files)
                    self.assertEqual(code, -how)
                    told = self.start_again(x, user)
                    name = f'KEPT1-{stamp(written)}.mat'
                    self.assertEqual(told, rescued_line(user, 'KEPT1', name))
                    self.assertEqual(user.rescued(), {name: car.bytes()})
                    self.assertEqual(user.journals(), [])
                    # Told once: the start after finds nothing more.
                    self.assertEqual(self.start_again(x, user), '')

    def test_a_kill_right_after_the_clicks_keeps_what_was_written(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x:
            with e2e.UserFolders() as user:
                with e2e.App(x, OPTIONS.binary, user=user) as app:
                    car = e2e.Car(reference.saved('editor', 'quick1', 200, 400))
                    app.reach_editor(reference, 'quick1')
                    # The first click written, then more, killed right after them: the journal
                    # holds the drawing after one of the clicks, the first or a later one a write
                    # found a second after the first change it did not hold.
                    paint(app, car, [(1, 1, 5, 10)])
                    wait_journaled(app, car)
                    states = [car.bytes()]
                    for column in range(2, 7):
                        paint(app, car, [(1, column, 5, 9 + column % 4)])
                        states.append(car.bytes())
                    app.process.kill()
                    app.wait_exit()
                told = self.start_again(x, user)
                rescued = user.rescued()
                self.assertEqual(len(rescued), 1, told)
                (name, data), = rescued.items()
                self.assertIn(data, states)
                self.assertEqual(told, rescued_line(user, 'QUICK1', name))
                self.assertEqual(user.journals(), [])

    def test_the_ends_that_save_leave_no_journal(self):
        reference = e2e.Reference(OPTIONS.frames)
        for how in ('EXIT', 'window', 'SIGTERM', 'failed save'):
            with self.subTest(how=how), e2e.Xvfb() as x, e2e.App(x, OPTIONS.binary) as app:
                car = e2e.Car(reference.saved('editor', 'ends1', 200, 400))
                app.reach_editor(reference, 'ends1')
                paint(app, car, [(1, 2, 2, 13)])
                wait_journaled(app, car)
                if how == 'EXIT':
                    app.click(*e2e.EXIT)
                elif how == 'window':
                    app.close_window()
                elif how == 'SIGTERM':
                    app.process.send_signal(signal.SIGTERM)
                else:
                    # A folder takes the car file's name after the start's checks.
                    os.makedirs(os.path.join(app.folder, 'cars', 'ENDS1.mat'))
                    app.click(*e2e.EXIT)
                app.ends_with(5 if how == 'failed save' else 0)
                self.assertEqual(app.user.journals(), [])
                if how == 'failed save':
                    self.assertEqual(list(app.rescued().values()), [car.bytes()])
                else:
                    self.assertEqual(app.read('cars/ENDS1.mat'), car.bytes())

    def test_a_live_instances_journal_is_left_alone(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x:
            with e2e.UserFolders() as user:
                with e2e.App(x, OPTIONS.binary, user=user) as first:
                    car = e2e.Car(reference.saved('editor', 'live1', 200, 400))
                    first.reach_editor(reference, 'live1')
                    paint(first, car, [(2, 4, 4, 11)])
                    wait_journaled(first, car)
                    journals = user.journals()
                    self.assertEqual(self.start_again(x, user), '')
                    self.assertEqual(user.journals(), journals)
                    self.assertEqual(user.rescued(), {})
                    first.x.xdotool('windowfocus', '--sync', first.window)
                    first.click(*e2e.EXIT)
                    first.ends_with(0)
                    self.assertEqual(user.journals(), [])

    def test_two_killed_instances_leave_two_rescue_files(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x:
            with e2e.UserFolders() as user:
                kept, apps = {}, []
                try:
                    # The second starts while the first runs: it leaves the live journal alone
                    # (the first's window, under the second's, is not looked at again).
                    for name, stroke in (('twoa', (1, 1, 1, 12)), ('twob', (2, 15, 1, 10))):
                        app = e2e.App(x, OPTIONS.binary, user=user)
                        apps.append(app)
                        car = e2e.Car(reference.saved('editor', name, 200, 400))
                        app.reach_editor(reference, name)
                        paint(app, car, [stroke])
                        written = wait_journaled(app, car)
                        kept[f'{name.upper()}-{stamp(written)}.mat'] = car.bytes()
                    # Each its drawing, its lines and its lock file.
                    self.assertEqual(len(user.journals()), 6)
                    for app in apps:
                        app.process.kill()
                        app.wait_exit()
                finally:
                    for app in apps:
                        app.stop()
                told = self.start_again(x, user)
                self.assertEqual(sorted(told.splitlines(keepends=True)),
                                 sorted(rescued_line(user, n.split('-')[0], n) for n in kept))
                self.assertEqual(user.rescued(), kept)
                self.assertEqual(user.journals(), [])

    def test_from_the_desktop_a_message_box_tells_it_before_the_menu(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x:
            with e2e.UserFolders() as user:
                car, written, _ = killed_after_painting(x, user, reference, 'desk1',
                                                        [(1, 8, 8, 14)])
                with e2e.App(x, OPTIONS.binary, user=user, args=['--from-desktop']) as app:
                    box = app.wait_for(app.message_box, 'the message box')
                    # The program waits for it: the window shows no menu yet.
                    _, width, height, menu = reference.frame('first')
                    self.assertIsNotNone(app.shot().mismatch(menu, width, height))
                    app.x.xdotool('windowfocus', '--sync', box)
                    app.x.xdotool('key', 'Return')
                    app.wait_for_frame(reference.frame('first'), 'the menu after the box')
                    self.assertIsNone(app.message_box())
                    app.close_window()
                    app.ends_with(0)
                    name = f'DESK1-{stamp(written)}.mat'
                    self.assertEqual(app.process.stderr.read().decode(),
                                     rescued_line(user, 'DESK1', name))
                    self.assertEqual(user.rescued(), {name: car.bytes()})

    def test_a_journal_only_memory_took_stays_until_a_rescue_folder_can_take_it(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x, e2e.UserFolders() as user:
            car, written, _ = killed_after_painting(x, user, reference, 'full1',
                                                    [(1, 8, 8, 13), (2, 1, 15, 15)])
            journal = [n for n in user.journals() if n.endswith('.mat')]
            self.assertEqual(len(journal), 1, user.journals())
            journal = os.path.join(user.journal_folder(), journal[0])
            name = f'FULL1-{stamp(written)}.mat'
            # The next start with the rescue folder's disk full: memory takes a copy, and the
            # journal on the disk stays, saying so.
            binary, args = started_in(namespaced('--mount', script=full_folder(user.data)),
                                      OPTIONS.binary)
            told = self.start_again(x, user, binary=binary, args=args)
            kept = os.path.join(user.runtime, 'quardovin', name)
            self.assertEqual(
                told, f'quardovin: a drawing of FULL1 that was not saved is kept in {kept}, '
                      f'in memory until you log out (not in '
                      f'{os.path.join(user.data, "quardovin", "rescue")}: No space left on '
                      f'device); its journal {journal} stays until a rescue folder can take it\n')
            with open(kept, 'rb') as file:
                self.assertEqual(file.read(), car.bytes())
            # A log-out and a reboot empty memory and the temporary folder: the journal is
            # still on the disk, and a start with room makes it a rescue file.
            for folder in (user.runtime, user.tmp):
                shutil.rmtree(folder)
                os.makedirs(folder)
            with open(journal, 'rb') as file:
                self.assertEqual(file.read(), car.bytes())
            self.assertEqual(self.start_again(x, user), rescued_line(user, 'FULL1', name))
            self.assertEqual(user.rescued(), {name: car.bytes()})
            self.assertEqual(user.journals(), [])

    def test_a_journal_that_cannot_be_kept_is_told_once(self):
        """Each way the state folder can be broken: one line on standard error and in the title
        (started from the desktop) when the editor opens, none for the clicks after it."""
        reference = e2e.Reference(OPTIONS.frames)

        def plain_file(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as file:
                file.write(b'not a folder')

        def dangling(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            os.symlink(path + '-nowhere', path)

        cases = [
            ('a plain file holds the folder\'s name', lambda u: plain_file(u.journal_folder()),
             lambda u: {}, None, lambda u: re.escape(u.journal_folder()) + ': Not a directory'),
            ('XDG_STATE_HOME is a plain file', lambda u: plain_file(os.path.join(u.state, 'f')),
             lambda u: {'XDG_STATE_HOME': os.path.join(u.state, 'f')}, None,
             lambda u: re.escape(os.path.join(u.state, 'f', 'quardovin')) + ': Not a directory'),
            ('a dangling link holds the folder\'s name', lambda u: dangling(u.journal_folder()),
             lambda u: {}, None,
             lambda u: re.escape(u.journal_folder()) + ': No such file or directory'),
            ('a full file system', lambda u: None, lambda u: {}, lambda u: full_folder(u.state),
             lambda u: re.escape(u.journal_folder()) +
             r'(/drawing-[^/]+\.txt)?: No space left on device'),
            ('a read-only file system', lambda u: None, lambda u: {},
             lambda u: full_folder(u.state, read_only=True),
             lambda u: re.escape(u.journal_folder()) + ': Read-only file system'),
        ]
        for what, make, env, mount, line in cases:
            with self.subTest(what), e2e.Xvfb() as x, e2e.UserFolders() as user:
                make(user)
                binary, args = OPTIONS.binary, ['--from-desktop']
                if mount:
                    binary, first = started_in(namespaced('--mount', script=mount(user)),
                                               OPTIONS.binary)
                    args = first + args
                with e2e.App(x, binary, user=user, args=args, env=env(user)) as app:
                    car = e2e.Car(reference.saved('editor', 'broke1', 200, 400))
                    app.reach_editor(reference, 'broke1')
                    # Told as the editor opens, for a few seconds.
                    notice = 'QUARDOVIN - ' + LINE[len('quardovin: '):] + line(user)
                    app.wait_for(lambda: re.fullmatch(notice, app.title()),
                                 'the notice in the title')
                    paint(app, car, [(1, 2, 3, 9), (1, 3, 3, 10), (2, 4, 4, 11)])
                    app.click(*e2e.EXIT)
                    app.ends_with(0)
                    self.assertEqual(app.read('cars/BROKE1.mat'), car.bytes())
                    self.assertRegex(app.process.stderr.read().decode(),
                                     '^' + re.escape(LINE) + line(user) + '\n$')

    def test_what_is_removed_while_drawing_is_written_again(self):
        reference = e2e.Reference(OPTIONS.frames)
        for what in ('the folder', 'the lines'):
            with self.subTest(what), e2e.Xvfb() as x, e2e.UserFolders() as user:
                with e2e.App(x, OPTIONS.binary, user=user) as app:
                    car = e2e.Car(reference.saved('editor', 'gone1', 200, 400))
                    app.reach_editor(reference, 'gone1')
                    paint(app, car, [(1, 5, 5, 12)])
                    wait_journaled(app, car)
                    if what == 'the folder':
                        shutil.rmtree(user.journal_folder())
                    else:
                        os.remove(os.path.join(user.journal_folder(),
                                               f'drawing-{e2e_machine()}-{app.process.pid}.txt'))
                    paint(app, car, [(2, 6, 6, 14)])
                    written = wait_journaled(app, car)
                    app.process.kill()
                    app.wait_exit()
                    self.assertEqual(app.process.stderr.read(), b'')
                # The start after finds it whole: its lines are there again.
                name = f'GONE1-{stamp(written)}.mat'
                self.assertEqual(self.start_again(x, user), rescued_line(user, 'GONE1', name))
                self.assertEqual(user.rescued(), {name: car.bytes()})

    def test_an_instance_in_another_pid_namespace_keeps_its_journal(self):
        """Two instances sharing a home from PID namespaces of their own (containers,
        sandboxes) both run as process 1: each keeps its own journal, the live one is never
        taken for dead, and a killed one's is rescued."""
        reference = e2e.Reference(OPTIONS.frames)
        binary, args = started_in(namespaced('--pid', '--fork', '--kill-child'), OPTIONS.binary)
        # SDL names the window's class for the program's file, which as process 1 of a namespace
        # without its own /proc it cannot find.
        env = {'SDL_VIDEO_X11_WMCLASS': 'quardovin'}
        with e2e.Xvfb() as x, e2e.UserFolders() as user:
            with e2e.App(x, binary, user=user, args=args, env=env) as first:
                one = e2e.Car(reference.saved('editor', 'nsone', 200, 400))
                first.reach_editor(reference, 'nsone')
                paint(first, one, [(1, 9, 9, 12)])
                own = os.path.join(user.journal_folder(), f'drawing-{e2e_machine()}-1.mat')
                first.wait_for(lambda: read_or_none(own) == one.bytes(), 'the first journal')
                with e2e.App(x, binary, user=user, args=args, env=env) as second:
                    two = e2e.Car(reference.saved('editor', 'nstwo', 200, 400))
                    second.reach_editor(reference, 'nstwo')
                    paint(second, two, [(2, 3, 3, 10)])
                    other = own[:-len('.mat')] + '.2.mat'
                    second.wait_for(lambda: read_or_none(other) == two.bytes(),
                                    'the second journal, under a name of its own')
                    self.assertEqual(read_or_none(own), one.bytes())
                    # Killed: its process 1 within, the namespace with it.
                    for child in children(second.process.pid):
                        os.kill(child, signal.SIGKILL)
                    second.wait_exit()
                    self.assertEqual(program_lines(second), '')
                first.x.xdotool('windowfocus', '--sync', first.window)
                first.click(*e2e.EXIT)
                first.ends_with(0)
                self.assertEqual(first.read('cars/NSONE.mat'), one.bytes())
                self.assertEqual(program_lines(first), '')
            told = self.start_again(x, user)
            rescued = user.rescued()
            self.assertEqual(list(rescued.values()), [two.bytes()])
            self.assertEqual(told, rescued_line(user, 'NSTWO', next(iter(rescued))))
            self.assertEqual(user.journals(), [])

    def test_two_starts_at_once_rescue_a_journal_once(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x, e2e.UserFolders() as user:
            car, written, _ = killed_after_painting(x, user, reference, 'once1', [(1, 4, 12, 11)])
            env = dict(x.env())
            env.update(user.env())
            folders = [tempfile.mkdtemp(prefix='quardovin-e2e-') for _ in range(2)]
            starts = [subprocess.Popen([OPTIONS.binary], cwd=folder, env=env,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                      for folder in folders]
            try:
                windows = e2e.wait_for(lambda: program_windows(x, 2), 'both windows')
                for window in windows:
                    e2e.send_delete_window(x.display, window)
                told = ''
                for start in starts:
                    self.assertEqual(start.wait(timeout=e2e.DEFAULT_TIMEOUT), 0)
                    told += start.stderr.read().decode()
            finally:
                for start in starts:
                    if start.poll() is None:
                        start.kill()
                        start.wait()
                    start.stdout.close()
                    start.stderr.close()
                for folder in folders:
                    shutil.rmtree(folder, ignore_errors=True)
            name = f'ONCE1-{stamp(written)}.mat'
            self.assertEqual(told, rescued_line(user, 'ONCE1', name))
            self.assertEqual(user.rescued(), {name: car.bytes()})
            self.assertEqual(user.journals(), [])


def e2e_machine():
    """This machine's name as journal files carry it."""
    name = ''.join(c if c.isascii() and (c.isalnum() or c in '._-') else '_'
                   for c in socket.gethostname()[:64])
    return name or 'localhost'


def read_or_none(path):
    try:
        with open(path, 'rb') as file:
            return file.read()
    except FileNotFoundError:
        return None


def program_lines(app):
    """What the program wrote on standard error, without unshare's own words at its end."""
    return ''.join(line for line in app.process.stderr.read().decode().splitlines(keepends=True)
                   if not line.startswith('unshare: '))


def children(pid):
    """The processes `pid` started."""
    with open(f'/proc/{pid}/task/{pid}/children') as file:
        return [int(child) for child in file.read().split()]


def program_windows(x, count):
    """The program's windows on `x` once there are `count` of them."""
    found = subprocess.run(['xdotool', 'search', '--class', '^quardovin$'], env=x.env(),
                           capture_output=True, text=True).stdout.split()
    return [int(w) for w in found] if len(found) == count else None


if __name__ == '__main__':
    e2e.run_tests()
