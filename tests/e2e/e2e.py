"""Helpers for driving the real program in a window under Xvfb.

A test starts a private X server (Xvfb), runs the binary in a temporary folder, types and clicks
with xdotool (XTEST, as a person's input arrives), and reads screenshots back as colour numbers
of the 640 x 480 screen (or the 80 x 25 text screen) at whatever size the window has.

    with Xvfb() as x, App(x, options.binary) as app:
        reference = Reference(options.frames)
        app.reach_editor(reference, 'abc')
        app.click(30, 30)

Every wait polls for a condition with a timeout; nothing sleeps for a fixed time.
"""

import argparse
import ctypes
import os
import re
import resource
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

# The 16 colours of the display adapter.
PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
PALETTE_BYTES = [bytes(((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)) for c in PALETTE]
COLOUR_OF_RGB = {rgb: i for i, rgb in enumerate(PALETTE_BYTES)}

SCREEN_W, SCREEN_H = 640, 480  # the graphics plane
TEXT_W, TEXT_H = 640, 400      # the text screen as the adapter scans it out
COLUMNS, ROWS = 80, 25

DEFAULT_TIMEOUT = 20.0

# Half a blink cycle of the text screen, as the window blinks it (2 Hz).
BLINK_HALF_PERIOD = 0.25


def wait_for(condition, what, timeout=DEFAULT_TIMEOUT, interval=0.03):
    """Polls condition() until it gives a true value, which it returns; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f'timed out after {timeout:.0f} s waiting for {what}')
        time.sleep(interval)


def hold_for(condition, what, seconds, interval=0.03):
    """Checks that condition() stays true at every poll for `seconds`: the check that something
    does not happen (a blink that must not come back), where no condition could end the wait."""
    deadline = time.monotonic() + seconds
    polls = 0
    while polls == 0 or time.monotonic() < deadline:
        if not condition():
            raise AssertionError(f'{what} stopped holding after {polls} checks')
        polls += 1
        time.sleep(interval)


def options():
    """The paths CTest hands every scenario: --binary (the program), --frames (the reference)."""
    parser = argparse.ArgumentParser()
    parser.add_argument('--binary', required=True)
    parser.add_argument('--frames', required=True)
    parsed, rest = parser.parse_known_args()
    sys.argv = sys.argv[:1] + rest
    return parsed


def run_tests():
    """Runs the unittest cases of the calling script; fails when none ran."""
    program = unittest.main(exit=False, verbosity=2)
    result = program.result
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)


def picture_box(width, height):
    """The picture inside a window: (x, y, w, h), as the window computes it: the largest whole
    multiple of 640 x 480 that fits, centred; the largest 4:3 box in a smaller window."""
    scale = min(width // SCREEN_W, height // SCREEN_H)
    if scale >= 1:
        w, h = SCREEN_W * scale, SCREEN_H * scale
    elif width * 3 <= height * 4:
        w, h = width, max(1, width * 3 // 4)
    else:
        w, h = max(1, height * 4 // 3), height
    return (width - w) // 2, (height - h) // 2, w, h


def first_pixel_showing(source, picture_size, source_size):
    """The first window offset (from the picture's edge) that shows a source pixel."""
    return -(-source * picture_size // source_size)


# The editor's screen points a test clicks.
def palette_point(colour):
    """The middle of palette cell `colour` (x 20n + 1 .. 20n + 19, y 460..478)."""
    return (20 * colour + 10, 469)


def cell_point(panel, column, row):
    """The centre of a grid cell, the pixel its colour is read back from."""
    return (20 * column - 10 + (339 if panel == 2 else 0), 20 * row - 10)


def preview_point(panel, column, row):
    """The preview pixel of a grid cell."""
    return ((panel - 1) * 339 + column + 150, row + 350)


def click_args(points):
    """Clicks at screen points as e2e_frames takes them: 'X,Y' each."""
    return [f'{x},{y}' for x, y in points]


# Points inside the tool buttons, RESET and EXIT.
MIRROR, COPY_TO_LEFT, COPY_TO_RIGHT, RESET, EXIT = (419, 469), (469, 469), (519, 469), \
    (569, 469), (620, 470)


def logical_screen(frame):
    """The 640 x 480 picture a screenshot takes of a reference frame: a graphics frame as it is,
    a text frame's 400 lines stretched to 480 as the window stretches them."""
    mode, width, height, pixels = frame
    if mode == 'graphics':
        return pixels
    return b''.join(pixels[(y * height // SCREEN_H) * width:(y * height // SCREEN_H + 1) * width]
                    for y in range(SCREEN_H))


def read_png(path):
    """A PNG file as (Shot of its pixels, bit depth, colour type, palette entries)."""
    with open(path, 'rb') as file:
        data = file.read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', f'{path} is not a PNG'
    depth, colour_type, palette, position = data[24], data[25], 0, 8
    while position + 8 <= len(data):
        length = int.from_bytes(data[position:position + 4], 'big')
        if data[position + 4:position + 8] == b'PLTE':
            palette = length // 3
        position += 12 + length
    ppm = subprocess.run(['/usr/bin/convert', path, 'ppm:-'], capture_output=True,
                         timeout=DEFAULT_TIMEOUT, check=True).stdout
    return _parse_ppm(ppm), depth, colour_type, palette


class Car:
    """The two pictures of a car as the car file holds them, with the editor's actions on them:
    the expectation a test builds by itself, from the file the editing began with."""

    def __init__(self, data):
        assert len(data) == 450, f'a car file of {len(data)} bytes'
        self.data = bytearray(data)

    @staticmethod
    def index(panel, column, row):
        return (panel - 1) * 225 + (column - 1) * 15 + (row - 1)

    def colour(self, panel, column, row):
        return self.data[self.index(panel, column, row)]

    def paint(self, panel, column, row, colour):
        self.data[self.index(panel, column, row)] = colour

    def copy(self, source, target):
        self.data[(target - 1) * 225:target * 225] = self.data[(source - 1) * 225:source * 225]

    def mirror(self):
        """The bottom half of each picture, flipped, onto its top half."""
        for panel in (1, 2):
            for column in range(1, 16):
                for row in range(1, 8):
                    self.paint(panel, column, row, self.colour(panel, column, 16 - row))

    def bytes(self):
        return bytes(self.data)


# The window contents expected lately, by (image, source size, window size): a wait compares
# every screenshot with the same expectation.
_EXPECTED = {}


class Shot:
    """A screenshot of the window: width x height RGB pixels."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb
        self._text_cells = None  # (font, cells) once read

    def rgb_at(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i:i + 3]

    def colour(self, x, y):
        """The colour number of a window pixel; -1 for a colour outside the palette."""
        return COLOUR_OF_RGB.get(self.rgb_at(x, y), -1)

    def box(self):
        return picture_box(self.width, self.height)

    def source_pixel(self, sx, sy, source_w, source_h):
        """The window pixel that shows source pixel (sx, sy) first."""
        bx, by, bw, bh = self.box()
        return (bx + first_pixel_showing(sx, bw, source_w),
                by + first_pixel_showing(sy, bh, source_h))

    def logical(self, x, y):
        """The colour the window shows for point (x, y) of the 640 x 480 screen."""
        return self.colour(*self.source_pixel(x, y, SCREEN_W, SCREEN_H))

    def sampled(self, source_w, source_h):
        """The source image the window shows, one colour number a source pixel."""
        bx, by, bw, bh = self.box()
        xs = [(bx + first_pixel_showing(sx, bw, source_w)) * 3 for sx in range(source_w)]
        out = bytearray(source_w * source_h)
        for sy in range(source_h):
            row = (by + first_pixel_showing(sy, bh, source_h)) * self.width * 3
            line = self.rgb
            for sx, offset in enumerate(xs):
                out[sy * source_w + sx] = COLOUR_OF_RGB.get(line[row + offset:row + offset + 3], 255)
        return bytes(out)

    def expected_rgb(self, image, source_w, source_h):
        """The window's whole expected RGB content for a source image: scaled nearest neighbour
        into the 4:3 picture, black bars around it."""
        bx, by, bw, bh = self.box()
        black = PALETTE_BYTES[0]
        columns = [(x - bx) * source_w // bw for x in range(bx, bx + bw)]
        left, right = black * bx, black * (self.width - bx - bw)
        bar_line = black * self.width
        rows = []
        cache = {}
        for y in range(self.height):
            if y < by or y >= by + bh:
                rows.append(bar_line)
                continue
            sy = (y - by) * source_h // bh
            if sy not in cache:
                src = image[sy * source_w:(sy + 1) * source_w]
                cache[sy] = left + b''.join(PALETTE_BYTES[src[sx]] for sx in columns) + right
            rows.append(cache[sy])
        return b''.join(rows)

    def mismatch(self, image, source_w, source_h):
        """None when the window shows exactly `image` scaled; else a description of the first
        difference."""
        key = (image, source_w, source_h, self.width, self.height)
        want = _EXPECTED.get(key)
        if want is None:
            want = self.expected_rgb(image, source_w, source_h)
            if len(_EXPECTED) >= 8:
                _EXPECTED.pop(next(iter(_EXPECTED)))
            _EXPECTED[key] = want
        if want == self.rgb:
            return None
        bad = [i for i in range(0, len(want), 3) if want[i:i + 3] != self.rgb[i:i + 3]]
        x, y = (bad[0] // 3) % self.width, (bad[0] // 3) // self.width
        return (f'{len(bad)} of {self.width * self.height} window pixels differ; first at '
                f'({x}, {y}): want {want[bad[0]:bad[0] + 3].hex()} got '
                f'{self.rgb[bad[0]:bad[0] + 3].hex()}')

    def car_mismatches(self, car):
        """(panel, column, row, want, got) for every cell whose centre or preview pixel does not
        show the car's colour; empty when the window shows the car."""
        wrong = []
        for panel in (1, 2):
            for column in range(1, 16):
                for row in range(1, 16):
                    want = car.colour(panel, column, row)
                    for point in (cell_point(panel, column, row),
                                  preview_point(panel, column, row)):
                        got = self.logical(*point)
                        if got != want:
                            wrong.append((panel, column, row, want, got))
        return wrong

    def text_cells(self, font):
        """The text screen as (character, foreground, background) for 25 rows of 80 cells, read
        back through the font; character None where a cell matches no glyph. Read once a shot."""
        if self._text_cells is not None and self._text_cells[0] is font:
            return self._text_cells[1]
        image = self.sampled(TEXT_W, TEXT_H)
        rows = []
        for row in range(ROWS):
            lines = [image[(row * 16 + line) * TEXT_W:(row * 16 + line + 1) * TEXT_W]
                     for line in range(16)]
            cells = []
            for column in range(COLUMNS):
                pixels = b''.join(line[column * 8:column * 8 + 8] for line in lines)
                colours = sorted(set(pixels))
                background = max(colours, key=pixels.count)
                foreground = next((c for c in colours if c != background), background)
                if foreground == background:
                    glyph = bytes(16)
                else:
                    glyph = bytes(sum(0x80 >> bit for bit in range(8)
                                      if pixels[line * 8 + bit] == foreground)
                                  for line in range(16))
                cells.append((font.character(glyph), foreground, background))
            rows.append(cells)
        self._text_cells = (font, rows)
        return rows

    def text_row(self, font, row):
        """Row `row` (1-based) of the text screen as a string ('?' for an unknown cell)."""
        return ''.join(c or '?' for c, _, _ in self.text_cells(font)[row - 1])


class Font:
    """The text screen's 8 x 16 font, to read characters back from a screenshot."""

    def __init__(self, data):
        self.glyphs = {}
        for code in range(255, -1, -1):  # the lowest code wins for glyphs drawn alike
            self.glyphs[data[code * 16:(code + 1) * 16]] = code

    def character(self, glyph):
        code = self.glyphs.get(glyph)
        if code is None:
            return None
        return ' ' if code in (0, 32, 255) else chr(code) if 32 < code < 127 else f'\\x{code:02x}'


class Reference:
    """The frames the window must show, computed by the e2e_frames helper."""

    def __init__(self, helper):
        self.helper = helper

    def run(self, *args):
        folder = tempfile.mkdtemp(prefix='quardovin-ref-')
        try:
            result = subprocess.run([self.helper, *map(str, args)], cwd=folder,
                                    capture_output=True, timeout=60)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        if result.returncode != 0:
            raise AssertionError(f'e2e_frames {" ".join(map(str, args))} failed: '
                                 f'{result.stderr.decode(errors="replace")}')
        return result.stdout

    def font(self):
        return Font(self.run('font'))

    def saved(self, *args):
        """The 450 bytes of the car file the program saves for the input of an `editor` or
        `modify` frame, with a click on EXIT after it."""
        data = self.run('--saved', *args)
        assert len(data) == 450, f'e2e_frames --saved {args} gave {len(data)} bytes'
        return data

    def frame(self, *args):
        """(mode, width, height, colour numbers) of a frame."""
        data = self.run(*args)
        header, _, pixels = data.partition(b'\n')
        mode, width, height = header.decode().split()
        width, height = int(width), int(height)
        assert len(pixels) == width * height, f'short frame from e2e_frames {args}'
        return mode, width, height, pixels


class Xvfb:
    """A private X server with a display number of its own."""

    def __init__(self, width=1280, height=1024):
        self.width, self.height = width, height
        read_end, write_end = os.pipe()
        # -displayfd: the server takes the first free display and says which.
        self.process = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write_end), '-screen', '0', f'{width}x{height}x24',
             '-noreset', '-nolisten', 'tcp'],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b''
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not number.endswith(b'\n'):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                self.close()
                raise AssertionError('Xvfb did not start')
            chunk = os.read(read_end, 16)
            if not chunk:
                self.close()
                raise AssertionError('Xvfb ended at start')
            number += chunk
        os.close(read_end)
        self.number = int(number.decode())
        self.display = f':{self.number}'

    def env(self):
        env = dict(os.environ)
        env['DISPLAY'] = self.display
        for name in ('SDL_VIDEODRIVER', 'WAYLAND_DISPLAY'):
            env.pop(name, None)
        return env

    def xdotool(self, *args):
        result = subprocess.run(['xdotool', *map(str, args)], env=self.env(),
                                capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        if result.returncode != 0:
            raise AssertionError(f'xdotool {" ".join(map(str, args))}: {result.stderr.strip()}')
        return result.stdout

    def kill(self):
        """Ends the server at once, as when the display goes away under a client, and removes
        what it had no chance to."""
        self.process.kill()
        self.process.wait(timeout=DEFAULT_TIMEOUT)
        self.remove_leftovers()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=DEFAULT_TIMEOUT)
        self.remove_leftovers()

    def leftovers(self):
        """The socket and lock files this server left of its display. Another server may have
        taken the display number since (tests run side by side): what its lock names as its own,
        or where a server answers, is not this one's."""
        socket_path, lock = f'/tmp/.X11-unix/X{self.number}', f'/tmp/.X{self.number}-lock'
        try:
            with open(lock) as held:
                owner = held.read().strip()
        except FileNotFoundError:
            owner = None
        if owner is not None and owner != str(self.process.pid):
            return []  # the display is another server's now
        found = [lock] if owner is not None else []
        if os.path.lexists(socket_path) and not answers(socket_path):
            found.insert(0, socket_path)
        return found

    def remove_leftovers(self):
        """Removes the socket and lock a killed server leaves, which would keep its display
        number from the next -displayfd, once the server is gone; only this server's: a lock
        must name its process, and no server may answer on the socket."""
        if self.process.poll() is None:
            return
        lock = f'/tmp/.X{self.number}-lock'
        try:
            with open(lock) as held:
                ours = held.read().strip() == str(self.process.pid)
        except FileNotFoundError:
            ours = True
        if not ours:
            return
        socket_path = f'/tmp/.X11-unix/X{self.number}'
        if os.path.lexists(socket_path) and not answers(socket_path):
            os.remove(socket_path)
        if os.path.lexists(lock):
            os.remove(lock)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def answers(socket_path):
    """Whether a server listens on a Unix socket."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(socket_path)
        except OSError:
            return False
    return True


def fake_moves(display, points):
    """Moves the pointer through screen points (x, y of the X screen) as fast as XTEST takes
    them: tens of thousands in a fraction of a second, where xdotool needs seconds."""
    xlib, xtst = ctypes.CDLL('libX11.so.6'), ctypes.CDLL('libXtst.so.6')
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_int, ctypes.c_ulong]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise AssertionError(f'cannot open display {display}')
    try:
        for x, y in points:
            xtst.XTestFakeMotionEvent(connection, -1, x, y, 0)
        xlib.XSync(connection, 0)
    finally:
        xlib.XCloseDisplay(connection)


def fake_clicks(display, points, button=1):
    """A press and release of a button at each X screen point (x, y) in turn, with a move there
    before it, as fast as XTEST takes them: tens of thousands in a second or two, where xdotool
    needs minutes."""
    xlib, xtst = ctypes.CDLL('libX11.so.6'), ctypes.CDLL('libXtst.so.6')
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                          ctypes.c_ulong]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise AssertionError(f'cannot open display {display}')
    try:
        for x, y in points:
            xtst.XTestFakeMotionEvent(connection, -1, x, y, 0)
            xtst.XTestFakeButtonEvent(connection, button, 1, 0)
            xtst.XTestFakeButtonEvent(connection, button, 0, 0)
        xlib.XSync(connection, 0)
    finally:
        xlib.XCloseDisplay(connection)


class _ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong),
                ('message_type', ctypes.c_ulong), ('format', ctypes.c_int),
                ('data', ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [('xclient', _ClientMessage), ('pad', ctypes.c_long * 24)]


def send_delete_window(display, window):
    """Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
    xdotool's windowclose destroys the window instead, which no program can answer."""
    xlib = ctypes.CDLL('libX11.so.6')
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise AssertionError(f'cannot open display {display}')
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(connection, b'WM_PROTOCOLS', 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(connection, b'WM_DELETE_WINDOW', 0)
        event.xclient.data[1] = 0  # CurrentTime
        xlib.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
        xlib.XFlush(connection)
    finally:
        xlib.XCloseDisplay(connection)


def user_env(config, pictures):
    """The user's folders a run of the program sees: its settings under `config`, its
    screenshots in `pictures`, never the developer's own."""
    return {'XDG_CONFIG_HOME': config, 'XDG_PICTURES_DIR': pictures}


def files_in(folder):
    """The files of a folder: {file name: bytes}; {} when there is no such folder."""
    if not os.path.isdir(folder):
        return {}
    found = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), 'rb') as file:
            found[name] = file.read()
    return found


class UserFolders:
    """The folders of the user that a run of the program writes in besides its working folder,
    each a temporary folder of its own, never the developer's: the settings (`config`, unless
    given), the screenshots, the data folder (rescue files), the state folder (the journal), the
    runtime folder and the temporary folder of the rescue chain. Runs given the same share them,
    as one user's runs do."""

    def __init__(self, config=None):
        self._own_config = config is None
        self.config = config or tempfile.mkdtemp(prefix='quardovin-config-')
        self.pictures = tempfile.mkdtemp(prefix='quardovin-pictures-')
        self.data = tempfile.mkdtemp(prefix='quardovin-e2e-data-')
        self.state = tempfile.mkdtemp(prefix='quardovin-e2e-state-')
        self.runtime = tempfile.mkdtemp(prefix='quardovin-e2e-run-')
        self.tmp = tempfile.mkdtemp(prefix='quardovin-e2e-tmp-')

    def env(self):
        env = user_env(self.config, self.pictures)
        env.update({'XDG_DATA_HOME': self.data, 'XDG_STATE_HOME': self.state,
                    'XDG_RUNTIME_DIR': self.runtime, 'TMPDIR': self.tmp})
        return env

    def journal_folder(self):
        return os.path.join(self.state, 'quardovin')

    def journals(self):
        """The names in the journal folder."""
        folder = self.journal_folder()
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def journal_of(self, pid):
        """The drawing file a run of process `pid` keeps in the journal: its bytes, or None."""
        folder = self.journal_folder()
        names = [n for n in self.journals() if n.endswith(f'-{pid}.mat')]
        if not names:
            return None
        try:
            with open(os.path.join(folder, names[0]), 'rb') as file:
                return file.read()
        except FileNotFoundError:  # replaced in between
            return None

    def rescued(self):
        """The drawings kept in the data folder's rescue folder: {file name: bytes}."""
        return files_in(os.path.join(self.data, 'quardovin', 'rescue'))

    def remove(self):
        for folder in (self.pictures, self.data, self.state, self.runtime, self.tmp) + \
                ((self.config,) if self._own_config else ()):
            shutil.rmtree(folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.remove()


def no_core_files():
    """For a child that is to be killed by a signal that dumps core: no core file is written."""
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class App:
    """The program in its window, run in a temporary folder of its own. `files` maps paths in
    that folder ('cars/OLD.MAT') to the bytes they hold when the program starts; `args` are its
    command line. Its user's folders (settings, screenshots, data, state...) are `user`'s, a
    UserFolders of its own when None (its settings in `config` when that is given), so that two
    runs share them only when given the same; its screenshots go to `self.pictures`. `env`
    changes its environment last: a name given None is taken out. `preexec` runs in the child
    before the program (a signal's disposition, a limit)."""

    def __init__(self, xvfb, binary, files=None, args=(), config=None, user=None, preexec=None,
                 env=None):
        self.x = xvfb
        self.folder = tempfile.mkdtemp(prefix='quardovin-e2e-')
        self._own_user = user is None
        self.user = user or UserFolders(config)
        self.config, self.pictures, self.data = self.user.config, self.user.pictures, \
            self.user.data
        for path, data in (files or {}).items():
            full = os.path.join(self.folder, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'wb') as file:
                file.write(data)
        env_ = xvfb.env()
        env_.update(self.user.env())
        for name, value in (env or {}).items():
            if value is None:
                env_.pop(name, None)
            else:
                env_[name] = value
        # Windows of other instances already there are not this one's.
        self._others = set(self._search('--name', '^QUARDOVIN$'))
        self.process = subprocess.Popen([binary, *args], cwd=self.folder, env=env_,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=preexec)
        try:
            self.window = int(wait_for(self._find_window,
                                       'the window titled QUARDOVIN').split()[0])
            self.x.xdotool('windowfocus', '--sync', self.window)
        except BaseException:
            self.stop()  # no `with` block has taken the program yet
            raise

    def _find_window(self):
        if self.process.poll() is not None:
            raise AssertionError(f'the program ended before its window showed '
                                 f'(exit code {self.process.returncode}): '
                                 f'{self.process.stderr.read().decode(errors="replace")}')
        ours = [w for w in self._program_windows() if w not in self._others]
        return str(ours[0]) if ours else ''

    def _program_windows(self):
        # The program's window, not a message box it shows (which has no class).
        return self._search('--class', '^quardovin$')

    def _search(self, *pattern):
        """The windows xdotool's search finds for `pattern` (an option and a regular
        expression)."""
        result = subprocess.run(['xdotool', 'search', *pattern], env=self.x.env(),
                                capture_output=True, text=True)
        return [int(w) for w in result.stdout.split()]

    def message_box(self):
        """The message box the program shows (a top-level window titled QUARDOVIN with no class,
        which xdotool's search passes over), or None."""
        tree = subprocess.run(['xwininfo', '-root', '-children'], env=self.x.env(),
                              capture_output=True, text=True, timeout=DEFAULT_TIMEOUT).stdout
        boxes = [int(w, 16) for w in re.findall(r'^\s*(0x[0-9a-f]+) "QUARDOVIN": \(\)', tree, re.M)]
        boxes = [w for w in boxes if w != self.window and w not in self._others]
        return boxes[0] if boxes else None

    # Looking.
    def size(self):
        values = dict(line.split('=') for line in
                      self.x.xdotool('getwindowgeometry', '--shell', self.window).split())
        return int(values['WIDTH']), int(values['HEIGHT'])

    def shot(self):
        """A screenshot of the window's content."""
        xwd = subprocess.run(['xwd', '-id', str(self.window), '-silent'], env=self.x.env(),
                             capture_output=True, timeout=DEFAULT_TIMEOUT, check=True).stdout
        ppm = subprocess.run(['/usr/bin/convert', 'xwd:-', 'ppm:-'], input=xwd,
                             capture_output=True, timeout=DEFAULT_TIMEOUT, check=True).stdout
        return _parse_ppm(ppm)

    def wait_for(self, condition, what, timeout=DEFAULT_TIMEOUT):
        """wait_for, failing at once when the program ends meanwhile."""
        def check():
            if self.process.poll() is not None:
                raise AssertionError(f'the program ended (exit code {self.process.returncode}) '
                                     f'while waiting for {what}')
            return condition()
        return wait_for(check, what, timeout)

    def read(self, path):
        """The bytes of a file in the program's folder."""
        with open(os.path.join(self.folder, path), 'rb') as file:
            return file.read()

    def wait_for_frame(self, frame, what):
        """Waits until the window shows a reference frame exactly; returns the screenshot."""
        _, width, height, pixels = frame
        last = [None]

        def shows():
            shot = self.shot()
            last[0] = shot.mismatch(pixels, width, height)
            return shot if last[0] is None else None
        try:
            return self.wait_for(shows, what)
        except AssertionError as error:
            raise AssertionError(f'{error}; {last[0]}') from None

    def reach_editor(self, reference, name, pointer=(200, 400)):
        """From the start to the editor: waits for the first frame, names a new car `name`
        (lower-case letters and digits) if the first frame is the menu, moves the mouse to
        `pointer`, and waits until the window shows the editor exactly. Returns that frame."""
        first = reference.frame('first')
        self.wait_for_frame(first, 'the first frame')
        if first[0] == 'text':
            self.key('Return')
            self.type(name)
            self.key('Return')
        editor = reference.frame('editor', name, *pointer)
        self.wait_for(lambda: self.shot().logical(0, 0) == 15, 'the editor screen')
        self.move(*pointer)
        self.wait_for_frame(editor, 'the editor with the pointer at ' + str(pointer))
        return editor

    # Acting.
    def window_point(self, x, y, size=None):
        """The window pixel at the middle of what shows screen point (x, y)."""
        width, height = size or self.size()
        bx, by, bw, bh = picture_box(width, height)
        left, right = (bx + first_pixel_showing(v, bw, SCREEN_W) for v in (x, x + 1))
        top, bottom = (by + first_pixel_showing(v, bh, SCREEN_H) for v in (y, y + 1))
        return (left + right - 1) // 2, (top + bottom - 1) // 2

    def move(self, x, y):
        self.x.xdotool('mousemove', '--window', self.window, *self.window_point(x, y))

    def click(self, x, y, button=1):
        """A press and release of a button at screen point (x, y), as quick as XTEST makes it."""
        self.x.xdotool('mousemove', '--window', self.window, *self.window_point(x, y),
                       'click', button)

    def clicks(self, points, button=1):
        """Presses and releases a button at each screen point in turn, all in one go with no
        spacing at all (xdotool's own click waits between press and release)."""
        size = self.size()
        args = []
        for x, y in points:
            args += ['mousemove', '--window', self.window, *self.window_point(x, y, size),
                     'mousedown', button, 'mouseup', button]
        self.x.xdotool(*args)

    def screen_point(self, x, y):
        """The X screen's pixel at the middle of what shows screen point (x, y)."""
        values = dict(line.split('=') for line in
                      self.x.xdotool('getwindowgeometry', '--shell', self.window).split())
        wx, wy = self.window_point(x, y, (int(values['WIDTH']), int(values['HEIGHT'])))
        return int(values['X']) + wx, int(values['Y']) + wy

    def screen_points(self, points):
        """The X screen's pixels at the middle of what shows each screen point (x, y)."""
        values = dict(line.split('=') for line in
                      self.x.xdotool('getwindowgeometry', '--shell', self.window).split())
        size, origin = (int(values['WIDTH']), int(values['HEIGHT'])), (int(values['X']),
                                                                        int(values['Y']))
        return [tuple(o + w for o, w in zip(origin, self.window_point(x, y, size)))
                for x, y in points]

    def key(self, *names):
        self.x.xdotool('key', '--delay', 20, *names)

    def type(self, text):
        self.x.xdotool('type', '--delay', 20, text)

    def resize(self, width, height):
        self.x.xdotool('windowsize', '--sync', self.window, width, height)
        wait_for(lambda: self.size() == (width, height), f'the window at {width} x {height}')

    def title(self):
        return self.x.xdotool('getwindowname', self.window).rstrip('\n')

    def close_window(self):
        send_delete_window(self.x.display, self.window)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The exit code, once the program has ended."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f'the program did not end within {timeout:.0f} s') from None

    def ends_with(self, code, timeout=DEFAULT_TIMEOUT):
        """Fails unless the program ends, within timeout, with exit code `code`; tells what it
        wrote on standard error when it does not."""
        got = self.wait_exit(timeout)
        if got != code:
            raise AssertionError(
                f'the program ended with exit code {got}, not {code}; standard output '
                f'{self.process.stdout.read().decode(errors="replace")!r}, standard error '
                f'{self.process.stderr.read().decode(errors="replace")!r}')

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        for stream in (self.process.stdout, self.process.stderr):
            stream.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        if self._own_user:
            self.user.remove()

    def rescued(self):
        """The drawings kept in the data folder after failed saves: {file name: bytes}."""
        return self.user.rescued()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


def _parse_ppm(data):
    """A binary PPM (P6, maxval 255) as a Shot."""
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b'#':
            position = data.index(b'\n', position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    assert magic == b'P6' and maxval == 255, 'unexpected screenshot format'
    return Shot(width, height, data[position:position + width * height * 3])
