"""The whole-program probes: the release binary in its window under Xvfb, beside the programs a
user might run instead. For each, over several runs: the time from launch to the first frame,
the time from a click to the frame that shows it, the CPU used while left alone (utime + stime
of /proc/PID/stat, the scheduler's nanoseconds of /proc/PID/schedstat beside them) with the
wake-ups meanwhile (voluntary context switches of every thread), and the peak resident memory
(VmHWM). Writes every sample to a JSON file for bench/results.py."""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'e2e'))
import e2e  # noqa: E402
import xwatch  # noqa: E402

TICKS = os.sysconf('SC_CLK_TCK')
LIGHT_GREY = 0xAAAAAA
TIMEOUT = 20.0

# The cell the click probe paints, and the two colours it paints it in by turns.
CELL = (1, 8, 8)  # panel, column, row
CLICK_COLOURS = (14, 9)
# A pixel of the swatch, which shows the colour in hand.
SWATCH = (345, 462)
# The car file the probe's folder holds, for the list and the warning: any 450 bytes.
OLD_CAR = bytes(range(16)) * 28 + bytes(2)
# Where the pointer rests in the editor while it idles: below the grids, above the bar.
REST = (200, 400)

# dosbox at its prompt: no sound device, no MIDI, nothing mounted.
DOSBOX_CONF = """[sdl]
fullscreen=false
output=surface
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
[autoexec]
"""


def cpu_seconds(pid):
    with open(f'/proc/{pid}/stat') as stat:
        fields = stat.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def cpu_seconds_exact(pid):
    """The CPU time the scheduler counted for the threads the process has now, from their
    nanoseconds: finer than the clock ticks of stat (which also keep what ended threads used)."""
    total = 0
    for task in os.listdir(f'/proc/{pid}/task'):
        try:
            with open(f'/proc/{pid}/task/{task}/schedstat') as schedstat:
                total += int(schedstat.read().split()[0])
        except FileNotFoundError:  # a thread that ended meanwhile
            pass
    return total / 1e9


def status(pid, key):
    with open(f'/proc/{pid}/status') as info:
        for line in info:
            if line.startswith(key + ':'):
                return int(line.split()[1])
    raise KeyError(key)


def wakeups(pid):
    """How often the threads the process has now went to sleep of their own accord (blocked on
    a wait, a read, a poll) since they started: each time they wake, they count one more."""
    total = 0
    for task in os.listdir(f'/proc/{pid}/task'):
        try:
            total += status(f'{pid}/task/{task}', 'voluntary_ctxt_switches')
        except FileNotFoundError:  # a thread that ended meanwhile
            pass
    return total


def idle_share(pid, seconds):
    """Over `seconds` left alone: the share of one core the process used (from stat's clock
    ticks, from the scheduler's nanoseconds) and its wake-ups per second."""
    start, exact, woken = cpu_seconds(pid), cpu_seconds_exact(pid), wakeups(pid)
    begin = time.monotonic()
    time.sleep(seconds)  # the stretch measured: nothing is sent to the program meanwhile
    elapsed = time.monotonic() - begin
    return ((cpu_seconds(pid) - start) / elapsed, (cpu_seconds_exact(pid) - exact) / elapsed,
            (wakeups(pid) - woken) / elapsed)


class Launched:
    """A program started on the probe's display, in a temporary folder of its own (its HOME too,
    so that nothing it writes lands outside)."""

    def __init__(self, x, command, environment=None, files=None):
        self.folder = tempfile.mkdtemp(prefix='quardovin-probe-')
        os.makedirs(os.path.join(self.folder, '.config'))
        for path, data in (files or {}).items():
            full = os.path.join(self.folder, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'wb') as file:
                file.write(data)
        env = x.env()
        env['HOME'] = self.folder
        env.pop('XDG_CONFIG_HOME', None)  # the window's settings go below HOME too
        env['SDL_AUDIODRIVER'] = 'dummy'
        env.update(environment or {})
        self.started = time.monotonic()
        self.process = subprocess.Popen(command, cwd=self.folder, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        self.pid = self.process.pid

    def alive(self):
        if self.process.poll() is not None:
            raise RuntimeError(f'the program ended (exit code {self.process.returncode}): '
                               f'{self.process.stderr.read().decode(errors="replace")[-400:]}')

    def peak_memory(self):
        return status(self.pid, 'VmHWM') / 1024, status(self.pid, 'Threads')

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        self.process.stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


def window_point(size, x, y):
    """The window pixel at the top left of what shows point (x, y) of the 640 x 480 screen."""
    bx, by, bw, bh = e2e.picture_box(*size)
    return (bx + e2e.first_pixel_showing(x, bw, e2e.SCREEN_W),
            by + e2e.first_pixel_showing(y, bh, e2e.SCREEN_H))


def wait_frame(watcher, app, shows, what, window, since=None):
    """The time of the drawing after which `shows(window)` holds: it is tried after every DAMAGE
    event of `window` that comes after `since`. When it holds already and no `since` is given,
    the time is now."""
    deadline = time.monotonic() + TIMEOUT
    if since is None and shows(window):
        return time.monotonic()
    while True:
        app.alive()
        event = watcher.next_event(min(deadline, time.monotonic() + 0.5))
        if event is None:
            if time.monotonic() > deadline:
                raise RuntimeError(f'timed out waiting for {what}')
            continue
        when, kind, drawn, _ = event
        if kind == 'damage' and drawn == window and (since is None or when >= since):
            if shows(window):
                return when


def wait_quiet(watcher, app, quiet=0.05):
    """Waits until nothing has been drawn for `quiet` seconds (a pointer frame settled, and the
    window's once-a-refresh limit passed)."""
    deadline = time.monotonic() + TIMEOUT
    last = time.monotonic()
    while time.monotonic() - last < quiet:
        app.alive()
        if time.monotonic() > deadline:
            raise RuntimeError('the window never stopped drawing')
        if watcher.next_event(last + quiet) is not None:
            last = time.monotonic()


def first_frame(watcher, app, predicate):
    """Milliseconds from launch to the first drawing after which the window's bottom-middle
    pixel satisfies `predicate`; and the window."""
    found = {}

    def shows(window):
        size = watcher.size(window)
        if size is None or size[0] < 64:  # gone, or a helper window
            return False
        colour = watcher.pixel(window, size[0] // 2, size[1] - 1)
        if colour is not None and predicate(colour):
            found['window'] = window
            return True
        return False

    # Windows are watched from the moment they are made; should one have been drawn before
    # the watch began, the wait would end on a later frame or never. That is an error, not a
    # figure.
    deadline = time.monotonic() + TIMEOUT
    created = []
    while True:
        app.alive()
        event = watcher.next_event(min(deadline, time.monotonic() + 0.5))
        if event is None:
            if any(shows(window) for window in created):
                raise RuntimeError('the first frame was drawn before the probe watched it')
            if time.monotonic() > deadline:
                raise RuntimeError('timed out waiting for the first frame')
            continue
        when, kind, window, _ = event
        if kind == 'create':
            created.append(window)
        elif kind == 'damage' and shows(window):
            return (when - app.started) * 1000, found['window']


def click_latency(x, watcher, app, window, point, pixel, colour):
    """Milliseconds from a button press (as the X server has it, sent by xdotool) to the drawing
    after which the window pixel `pixel` shows `colour`."""
    size = watcher.size(window)
    x.xdotool('mousemove', '--window', window, *window_point(size, *point))
    wait_quiet(watcher, app)
    watcher.drain()
    # Events are stamped as they are read, so they are read while xdotool runs.
    click = subprocess.Popen(['xdotool', 'click', '1'], env=x.env())
    try:
        deadline = time.monotonic() + TIMEOUT
        while True:
            event = watcher.next_event(deadline)
            if event is None:
                raise RuntimeError('the X server reported no button press')
            if event[1] == 'press':
                pressed = event[0]
                break
        px, py = window_point(size, *pixel)
        shown = wait_frame(watcher, app,
                           lambda w: watcher.pixel(w, px, py) == e2e.PALETTE[colour],
                           f'colour {colour} at {pixel}', window, since=pressed)
    finally:
        if click.wait(timeout=TIMEOUT) != 0:
            raise RuntimeError('xdotool click failed')
    return (shown - pressed) * 1000


def launch_only(x, command, predicate, overhead_s):
    """Milliseconds from launch to the first frame that `predicate` accepts; the program is
    stopped right after."""
    with xwatch.Watcher(x.display) as watcher, Launched(x, command) as app:
        launch_ms, _ = first_frame(watcher, app, predicate)
    return launch_ms - overhead_s * 1000


def wait_blinking(watcher):
    """Waits until the window has drawn three blink phases, each more than 0.2 s after the last."""
    blinks = []
    while len(blinks) < 3:
        event = watcher.next_event(time.monotonic() + TIMEOUT)
        if event is None:
            raise RuntimeError('the warning does not blink')
        if event[1] == 'damage' and (not blinks or event[0] - blinks[-1] > 0.2):
            blinks.append(event[0])


def cell_centre(cell):
    panel, column, row = cell
    return ((0 if panel == 1 else 339) + 20 * column - 10, 20 * row - 10)


# The colours the clicks paint the cell in, by turns, as the first click found it: the first is
# one the cell lacks. Set by click_cells.
_CLICK_COLOURS = {}


def click_colours(watcher, window):
    return _CLICK_COLOURS[window]


def click_cells(x, watcher, app, window, clicks):
    """`clicks` times a colour and then the cell in it, each click's latency (ms) measured: the
    cell's and the colour's lists."""
    size = watcher.size(window)
    centre = cell_centre(CELL)
    corner = (centre[0] - 9, centre[1] - 9)  # of the cell's interior, clear of the pointer
    # Each click changes the cell and the swatch: the first colour is one the cell lacks.
    colours = CLICK_COLOURS
    if watcher.pixel(window, *window_point(size, *corner)) == e2e.PALETTE[colours[0]]:
        colours = colours[::-1]
    _CLICK_COLOURS[window] = colours
    cells, picks = [], []
    for i in range(clicks):
        colour = colours[i % 2]
        picks.append(click_latency(x, watcher, app, window, (20 * colour + 10, 469),
                                   SWATCH, colour))
        cells.append(click_latency(x, watcher, app, window, centre, corner, colour))
    return cells, picks


class Journal:
    """The journal a run of the program keeps below its HOME: its drawing file, looked at."""

    def __init__(self, app):
        self.folder = os.path.join(app.folder, '.local', 'state', 'quardovin')
        self.pid = app.pid
        self.app = app

    def path(self):
        if os.path.isdir(self.folder):
            for name in os.listdir(self.folder):
                if name.startswith('drawing-') and name.endswith(f'-{self.pid}.mat'):
                    return os.path.join(self.folder, name)
        return None

    def version(self):
        """(inode, modification time in ns) of the drawing file, which each write replaces."""
        path = self.path()
        try:
            st = os.stat(path) if path else None
        except FileNotFoundError:
            return None
        return (st.st_ino, st.st_mtime_ns) if st else None

    def cell(self, cell):
        panel, column, row = cell
        path = self.path()
        try:
            with open(path, 'rb') as file:
                data = file.read()
        except (FileNotFoundError, TypeError):
            return None
        return data[(panel - 1) * 225 + (column - 1) * 15 + (row - 1)] if len(data) == 450 else None

    def wait_for_cell(self, cell, colour):
        deadline = time.monotonic() + TIMEOUT
        while self.cell(cell) != colour:
            self.app.alive()
            if time.monotonic() > deadline:
                raise RuntimeError(f'the journal never held colour {colour} at {cell}')
            time.sleep(0.002)


def disk_io(pid):
    """What /proc/PID/io counts: bytes sent to the storage (write_bytes) and write calls."""
    values = {}
    with open(f'/proc/{pid}/io') as io:
        for line in io:
            key, value = line.split(':')
            values[key] = int(value)
    return values['write_bytes'], values['syscw']


# The burst: this many cells of one row painted in one colour, as fast as XTEST takes them.
BURST_CELLS = 10
BURST_COLOUR = 13


def burst(x, watcher, app, window, journal):
    """A burst of clicks (a colour, then BURST_CELLS cells) sent in one go: the journal's writes
    it cost (each replaces the drawing file), the bytes the process sent to the disk meanwhile,
    and the time from the burst's end to the journal holding its last cell."""
    size = watcher.size(window)
    row = 13
    cells = [(1, column, row) for column in range(1, BURST_CELLS + 1)]
    args = ['mousemove', '--window', window, *window_point(size, 20 * BURST_COLOUR + 10, 469),
            'click', '1']
    for cell in cells:
        args += ['mousemove', '--window', window, *window_point(size, *cell_centre(cell)),
                 'mousedown', '1', 'mouseup', '1']
    start = journal.version()
    seen = {start}
    before = disk_io(app.pid)
    x.xdotool(*args)
    sent = time.monotonic()
    deadline = sent + TIMEOUT
    while journal.cell(cells[-1]) != BURST_COLOUR or journal.version() == start:
        app.alive()
        if time.monotonic() > deadline:
            raise RuntimeError('the journal never held the burst')
        seen.add(journal.version())
        time.sleep(0.002)
    written = time.monotonic()
    seen.add(journal.version())
    after = disk_io(app.pid)
    return {'writes': len(seen) - 1, 'disk_bytes': after[0] - before[0],
            'write_calls': after[1] - before[1], 'to_disk_ms': (written - sent) * 1000}


def probe_clicks(x, binary, clicks):
    """Clicks in the editor of a fresh run of `binary`: each cell click's latency (ms)."""
    with xwatch.Watcher(x.display) as watcher, Launched(x, [binary]) as app:
        _, window = first_frame(watcher, app, lambda c: c == LIGHT_GREY)
        x.xdotool('windowfocus', '--sync', window)
        wait_quiet(watcher, app)
        x.xdotool('key', 'Return')
        x.xdotool('type', '--delay', 20, 'probe')
        x.xdotool('key', 'Return')
        size = watcher.size(window)
        grid = window_point(size, 0, 0)
        wait_frame(watcher, app, lambda w: watcher.pixel(w, *grid) == 0xFFFFFF, 'the editor',
                   window)
        x.xdotool('mousemove', '--window', window, *window_point(size, *REST))
        wait_quiet(watcher, app)
        cells, _ = click_cells(x, watcher, app, window, clicks)
    return cells


def probe_program(x, binary, seconds, clicks, overhead_s):
    """One run of the program: launch, idle in the menu, in the list of existing cars, with the
    blinking warning of a name that exists and in the editor, clicks, idle again once the
    journal holds them, a burst of clicks and its journal writes, peak memory, and closing the
    window (which saves the car)."""
    result = {}
    with xwatch.Watcher(x.display) as watcher, \
            Launched(x, [binary], files={'cars/OLD.MAT': OLD_CAR}) as app:
        launch_ms, window = first_frame(watcher, app, lambda c: c == LIGHT_GREY)
        result['launch_ms'] = launch_ms - overhead_s * 1000
        x.xdotool('windowfocus', '--sync', window)
        wait_quiet(watcher, app)
        result['idle_menu'] = idle_share(app.pid, seconds)

        # "Modify existing cars": the list, with OLD marked.
        x.xdotool('key', '--delay', 20, 'Down', 'Return')
        wait_quiet(watcher, app, 0.3)
        result['idle_list'] = idle_share(app.pid, seconds)

        # Copying OLD under its own name: "EXISTING FILE" blinks until a key comes.
        x.xdotool('key', '--delay', 20, 'Return')
        x.xdotool('type', '--delay', 20, 'old')
        x.xdotool('key', 'Return')
        wait_blinking(watcher)
        result['idle_warning'] = idle_share(app.pid, seconds)
        watcher.drain()

        # The key that clears the warning is thrown away; then the copy's own name.
        x.xdotool('key', '--delay', 20, 'a')
        x.xdotool('type', '--delay', 20, 'probe')
        x.xdotool('key', 'Return')
        size = watcher.size(window)
        grid = window_point(size, 0, 0)
        wait_frame(watcher, app, lambda w: watcher.pixel(w, *grid) == 0xFFFFFF, 'the editor',
                   window)
        x.xdotool('mousemove', '--window', window, *window_point(size, *REST))
        wait_quiet(watcher, app)
        result['idle_editor'] = idle_share(app.pid, seconds)

        result['click_cell_ms'], result['click_palette_ms'] = click_cells(x, watcher, app,
                                                                          window, clicks)
        # The journal: once the clicks' last change is on disk, the editor is left alone again.
        journal = Journal(app)
        journal.wait_for_cell(CELL, click_colours(watcher, window)[(clicks - 1) % 2])
        wait_quiet(watcher, app)
        result['idle_editor_journaled'] = idle_share(app.pid, seconds)
        result['burst'] = burst(x, watcher, app, window, journal)
        result['peak_mb'], result['threads'] = app.peak_memory()

        e2e.send_delete_window(x.display, window)
        code = app.process.wait(timeout=TIMEOUT)
        saved = os.path.join(app.folder, 'cars', 'PROBE.mat')
        if code != 0 or os.path.getsize(saved) != 450:
            raise RuntimeError(f'closing the window did not save the car (exit code {code})')
    return result


def probe_reference(x, command, seconds, overhead_s, first=None, environment=None):
    """One run of another program: launch to its first frame (when `first` tells what that
    frame shows at the window's bottom middle), idle CPU, peak memory."""
    result = {}
    with xwatch.Watcher(x.display) as watcher, Launched(x, command, environment) as app:
        if first is not None:
            launch_ms, _ = first_frame(watcher, app, first)
            result['launch_ms'] = launch_ms - overhead_s * 1000
        else:
            first_frame(watcher, app, lambda c: True)
        # What a program does right after its first frame (grafx2's splash, dosbox's autoexec)
        # is not idling: the stretch starts a second later.
        time.sleep(1)
        app.alive()
        result['idle'] = idle_share(app.pid, seconds)
        result['peak_mb'], result['threads'] = app.peak_memory()
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--binary', required=True, help='the release build of the program')
    parser.add_argument('--without-journal', required=True,
                        help='bench/quardovin_without_journal, the window before the journal')
    parser.add_argument('--before', help='a release build of an earlier version, whose clicks '
                        'are measured by turns with the program\'s')
    parser.add_argument('--bare', required=True, help='bench/bare_window')
    parser.add_argument('--naive', required=True, help='bench/naive_poll_loop')
    parser.add_argument('--grafx2', default=shutil.which('grafx2') or '/usr/bin/grafx2')
    parser.add_argument('--dosbox', default=shutil.which('dosbox') or '/usr/bin/dosbox')
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--seconds', type=float, default=10)
    parser.add_argument('--clicks', type=int, default=10, help='cell clicks a run')
    parser.add_argument('--launches', type=int, default=10,
                        help='launches a run of the program and of the bare window, by turns')
    parser.add_argument('--out', required=True, help='the JSON file of every sample')
    args = parser.parse_args()

    for path in (args.grafx2, args.dosbox):
        if not os.access(path, os.X_OK):
            raise SystemExit(f'window_probe: {path} is missing (bench/run.sh installs it)')
    samples = {'runs': args.runs, 'seconds': args.seconds, 'clicks': args.clicks,
               'launches': args.launches}
    with e2e.Xvfb() as x:
        event, confirmed = xwatch.detection_overhead(x.display)
        samples['overhead_event_ms'] = [t * 1000 for t in event]
        samples['overhead_confirmed_ms'] = [t * 1000 for t in confirmed]
        overhead_s = statistics.median(event)
        grafx2_first = (lambda c: c != 0)  # its status bar, anything but the black of the start
        conf = os.path.join(tempfile.gettempdir(), f'quardovin-probe-dosbox-{os.getpid()}.conf')
        with open(conf, 'w') as out:
            out.write(DOSBOX_CONF)
        dosbox = [args.dosbox, '-conf', conf]
        try:
            # A launch of each before the runs, not counted: the first start after a build
            # or an install reads its files from disk.
            probe_reference(x, [args.bare], 0, overhead_s, lambda c: c == LIGHT_GREY)
            probe_reference(x, [args.grafx2], 0, overhead_s, grafx2_first)
            probe_reference(x, dosbox, 0, overhead_s)
            runs = []
            for run in range(args.runs):
                print(f'window probe: run {run + 1} of {args.runs}', file=sys.stderr, flush=True)
                grey = (lambda c: c == LIGHT_GREY)
                launches = {'bare': [], 'program': []}
                for _ in range(args.launches):
                    launches['bare'].append(launch_only(x, [args.bare], grey, overhead_s))
                    launches['program'].append(launch_only(x, [args.binary], grey, overhead_s))
                one = {
                    'launches': launches,
                    'bare': probe_reference(x, [args.bare], args.seconds, overhead_s,
                                            lambda c: c == LIGHT_GREY),
                    'program': probe_program(x, args.binary, args.seconds, args.clicks,
                                             overhead_s),
                    'naive': probe_reference(x, [args.naive], args.seconds, overhead_s,
                                             lambda c: c == LIGHT_GREY),
                    'grafx2': probe_reference(x, [args.grafx2], args.seconds, overhead_s,
                                              grafx2_first),
                    'dosbox': probe_reference(x, dosbox, args.seconds, overhead_s),
                }
                # Clicks with the journal and without it, by turns (which first, by turns too).
                pair = [('journal', args.binary), ('without', args.without_journal)]
                one['clicks'] = {}
                for who, binary in (pair if run % 2 == 0 else pair[::-1]):
                    one['clicks'][who] = probe_clicks(x, binary, args.clicks)
                # And beside the earlier build, by turns likewise.
                if args.before:
                    pair = [('now', args.binary), ('before', args.before)]
                    for who, binary in (pair if run % 2 == 0 else pair[::-1]):
                        one['clicks'][who] = probe_clicks(x, binary, args.clicks)
                runs.append(one)
        finally:
            os.unlink(conf)
        samples['per_run'] = runs
    with open(args.out, 'w') as out:
        json.dump(samples, out, indent=1)


if __name__ == '__main__':
    main()
