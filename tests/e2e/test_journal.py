"""The journal: while the editor runs the drawing is kept on disk, so that an end the program
cannot see (SIGKILL, a crash) loses at most the last second; the next start makes it a rescue
file and says so. The ends that save leave no journal; another instance's is never taken."""

import os
import re
import signal
import time
import unittest

import e2e

OPTIONS = e2e.options()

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


def rescued_line(user, car, name):
    return (f'quardovin: a drawing of {car} that was not saved is kept in '
            f'{os.path.join(user.data, "quardovin", "rescue", name)}\n')


def stamp(mtime):
    return time.strftime('%Y%m%d-%H%M%S', time.localtime(mtime))


class Journal(unittest.TestCase):
    def start_again(self, x, user, args=()):
        """The next start, on the same user's folders: it reaches the menu as usual, and closing
        it there ends it with 0. What it said on standard error."""
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.App(x, OPTIONS.binary, user=user, args=args) as app:
            app.wait_for_frame(reference.frame('first'), 'the menu')
            app.close_window()
            app.ends_with(0)
            self.assertEqual(app.process.stdout.read(), b'')
            return app.process.stderr.read().decode()

    def test_a_killed_or_crashed_run_is_rescued_at_the_next_start(self):
        reference = e2e.Reference(OPTIONS.frames)
        for how in (signal.SIGKILL, signal.SIGSEGV, signal.SIGABRT):
            with self.subTest(signal=how.name), e2e.Xvfb() as x:
                user = e2e.UserFolders()
                try:
                    with e2e.App(x, OPTIONS.binary, user=user, preexec=e2e.no_core_files) as app:
                        car = e2e.Car(reference.saved('editor', 'kept1', 200, 400))
                        app.reach_editor(reference, 'kept1')
                        paint(app, car, [(1, 3, 4, 12), (2, 9, 9, 10), (1, 15, 15, 14)])
                        written = wait_journaled(app, car, PAUSE)
                        app.process.send_signal(how)
                        self.assertEqual(app.wait_exit(), -how)
                    told = self.start_again(x, user)
                    name = f'KEPT1-{stamp(written)}.mat'
                    self.assertEqual(told, rescued_line(user, 'KEPT1', name))
                    self.assertEqual(user.rescued(), {name: car.bytes()})
                    self.assertEqual(user.journals(), [])
                    # Told once: the start after finds nothing more.
                    self.assertEqual(self.start_again(x, user), '')
                finally:
                    user.remove()

    def test_a_kill_right_after_the_clicks_keeps_what_was_written(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x:
            user = e2e.UserFolders()
            try:
                with e2e.App(x, OPTIONS.binary, user=user) as app:
                    car = e2e.Car(reference.saved('editor', 'quick1', 200, 400))
                    app.reach_editor(reference, 'quick1')
                    # The drawing after each click: the journal can hold only one of them, the
                    # newest a write found a second after the first change, or nothing yet.
                    states = []
                    strokes = [(1, c, 5, 9 + c % 4) for c in range(1, 7)]
                    for stroke in strokes:
                        paint(app, car, [stroke])
                        states.append(car.bytes())
                    app.process.kill()
                    app.wait_exit()
                told = self.start_again(x, user)
                rescued = user.rescued()
                self.assertLessEqual(len(rescued), 1)
                if rescued:
                    (name, data), = rescued.items()
                    self.assertIn(data, states)
                    self.assertEqual(told, rescued_line(user, 'QUICK1', name))
                else:
                    self.assertEqual(told, '')
                self.assertEqual(user.journals(), [])
            finally:
                user.remove()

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
            user = e2e.UserFolders()
            try:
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
            finally:
                user.remove()

    def test_two_killed_instances_leave_two_rescue_files(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x:
            user = e2e.UserFolders()
            try:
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
                    self.assertEqual(len(user.journals()), 4)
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
            finally:
                user.remove()

    def test_from_the_desktop_a_message_box_tells_it_before_the_menu(self):
        reference = e2e.Reference(OPTIONS.frames)
        with e2e.Xvfb() as x:
            user = e2e.UserFolders()
            try:
                with e2e.App(x, OPTIONS.binary, user=user) as app:
                    car = e2e.Car(reference.saved('editor', 'desk1', 200, 400))
                    app.reach_editor(reference, 'desk1')
                    paint(app, car, [(1, 8, 8, 14)])
                    written = wait_journaled(app, car)
                    app.process.kill()
                    app.wait_exit()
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
            finally:
                user.remove()


if __name__ == '__main__':
    e2e.run_tests()
