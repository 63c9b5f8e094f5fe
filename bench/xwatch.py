"""An X client that watches other clients' windows without touching them: when a top-level
window is made, when anything is drawn into one (DAMAGE), when a mouse button is pressed
anywhere (XInput 2 raw events), and what colour a window pixel has now. Every event is stamped
with time.monotonic() as it is read, so a launch or a click can be timed without screenshots."""

import ctypes
import select
import time

_xlib = ctypes.CDLL('libX11.so.6')
_xdamage = ctypes.CDLL('libXdamage.so.1')
_xi = ctypes.CDLL('libXi.so.6')

# Event types and masks of the core protocol.
CREATE_NOTIFY = 16
GENERIC_EVENT = 35
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF
DAMAGE_REPORT_RAW_RECTANGLES = 0
XI_ALL_MASTER_DEVICES = 1
XI_RAW_BUTTON_PRESS = 15


class _CreateWindowEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('parent', ctypes.c_ulong),
                ('window', ctypes.c_ulong), ('x', ctypes.c_int), ('y', ctypes.c_int),
                ('width', ctypes.c_int), ('height', ctypes.c_int),
                ('border_width', ctypes.c_int), ('override_redirect', ctypes.c_int)]


class _Rectangle(ctypes.Structure):
    _fields_ = [('x', ctypes.c_short), ('y', ctypes.c_short), ('width', ctypes.c_ushort),
                ('height', ctypes.c_ushort)]


class _DamageNotifyEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('drawable', ctypes.c_ulong),
                ('damage', ctypes.c_ulong), ('level', ctypes.c_int), ('more', ctypes.c_int),
                ('timestamp', ctypes.c_ulong), ('area', _Rectangle), ('geometry', _Rectangle)]


class _GenericEventCookie(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('extension', ctypes.c_int),
                ('evtype', ctypes.c_int), ('cookie', ctypes.c_uint), ('data', ctypes.c_void_p)]


class _Event(ctypes.Union):
    _fields_ = [('type', ctypes.c_int), ('create', _CreateWindowEvent),
                ('damage', _DamageNotifyEvent), ('cookie', _GenericEventCookie),
                ('pad', ctypes.c_long * 24)]


class _ImageFunctions(ctypes.Structure):
    _fields_ = [('create_image', ctypes.c_void_p),
                ('destroy_image', ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
                ('get_pixel', ctypes.CFUNCTYPE(ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int,
                                               ctypes.c_int)),
                ('put_pixel', ctypes.c_void_p), ('sub_image', ctypes.c_void_p),
                ('add_pixel', ctypes.c_void_p)]


class _Image(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.c_void_p),
                ('byte_order', ctypes.c_int), ('bitmap_unit', ctypes.c_int),
                ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int),
                ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int),
                ('bits_per_pixel', ctypes.c_int), ('red_mask', ctypes.c_ulong),
                ('green_mask', ctypes.c_ulong), ('blue_mask', ctypes.c_ulong),
                ('obdata', ctypes.c_void_p), ('f', _ImageFunctions)]


class _EventMask(ctypes.Structure):
    _fields_ = [('deviceid', ctypes.c_int), ('mask_len', ctypes.c_int),
                ('mask', ctypes.POINTER(ctypes.c_ubyte))]


_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XDefaultRootWindow.restype = ctypes.c_ulong
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
_xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_xlib.XPending.argtypes = [ctypes.c_void_p]
_xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
_xlib.XFlush.argtypes = [ctypes.c_void_p]
_xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_xlib.XGetImage.restype = ctypes.POINTER(_Image)
_xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_xlib.XQueryExtension.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                  ctypes.POINTER(ctypes.c_int)]
_xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
_xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint,
                                      ctypes.c_ulong, ctypes.c_ulong]
_xlib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_xlib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_xlib.XDefaultGC.restype = ctypes.c_void_p
_xlib.XDefaultGC.argtypes = [ctypes.c_void_p, ctypes.c_int]
_xlib.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
_xlib.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
_xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
_xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_int)]
_xdamage.XDamageCreate.restype = ctypes.c_ulong
_xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
_xi.XIQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                               ctypes.POINTER(ctypes.c_int)]
_xi.XISelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_EventMask),
                               ctypes.c_int]

# A window that vanishes between an event and a look at it gives an X error; the default handler
# would end this process, this one lets the call fail and the watcher go on.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
_xlib.XSetErrorHandler(_ERROR_HANDLER)


class Watcher:
    """One connection to the X server, watching every top-level window and every button press.

    events() yields (time, kind, window, detail): 'create' for a new top-level window (detail
    is its (width, height)), 'damage' when something was drawn into it (detail is the drawn
    (x, y, w, h)), 'press' for a mouse button pressed anywhere (window 0)."""

    def __init__(self, display):
        self.display = _xlib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f'cannot open display {display}')
        self.root = _xlib.XDefaultRootWindow(self.display)
        self.fd = _xlib.XConnectionNumber(self.display)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not _xdamage.XDamageQueryExtension(self.display, ctypes.byref(event_base),
                                              ctypes.byref(error_base)):
            raise RuntimeError('the X server has no DAMAGE extension')
        self.damage_event = event_base.value  # DamageNotify is the extension's first event
        opcode, first_event, first_error = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        if not _xlib.XQueryExtension(self.display, b'XInputExtension', ctypes.byref(opcode),
                                     ctypes.byref(first_event), ctypes.byref(first_error)):
            raise RuntimeError('the X server has no XInput extension')
        self.xi_opcode = opcode.value
        major, minor = ctypes.c_int(2), ctypes.c_int(2)
        if _xi.XIQueryVersion(self.display, ctypes.byref(major), ctypes.byref(minor)) != 0:
            raise RuntimeError('the X server has no XInput 2')
        mask = (ctypes.c_ubyte * 4)()
        mask[XI_RAW_BUTTON_PRESS >> 3] |= 1 << (XI_RAW_BUTTON_PRESS & 7)
        masks = _EventMask(XI_ALL_MASTER_DEVICES, len(mask), mask)
        _xi.XISelectEvents(self.display, self.root, ctypes.byref(masks), 1)
        _xlib.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        _xlib.XSync(self.display, 0)
        self.watched = set()
        self.pending = []

    def close(self):
        if self.display:
            _xlib.XCloseDisplay(self.display)
            self.display = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def watch(self, window):
        """Reports drawing into a window from now on (top-level windows are watched as they
        are made)."""
        if window not in self.watched:
            self.watched.add(window)
            _xdamage.XDamageCreate(self.display, window, DAMAGE_REPORT_RAW_RECTANGLES)
            _xlib.XFlush(self.display)

    def _read(self):
        """Takes every event the connection holds, stamped with the time it was read."""
        event = _Event()
        while _xlib.XPending(self.display):
            _xlib.XNextEvent(self.display, ctypes.byref(event))
            now = time.monotonic()
            if event.type == CREATE_NOTIFY and event.create.parent == self.root:
                window = event.create.window
                self.watch(window)
                self.pending.append((now, 'create', window,
                                     (event.create.width, event.create.height)))
            elif event.type == self.damage_event:
                a = event.damage.area
                self.pending.append((now, 'damage', event.damage.drawable,
                                     (a.x, a.y, a.width, a.height)))
            elif (event.type == GENERIC_EVENT and event.cookie.extension == self.xi_opcode
                  and event.cookie.evtype == XI_RAW_BUTTON_PRESS):
                self.pending.append((now, 'press', 0, None))

    def next_event(self, deadline):
        """The next event, waiting for it until the monotonic deadline; None at the deadline."""
        while not self.pending:
            self._read()
            if self.pending:
                break
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([self.fd], [], [], remaining)
        return self.pending.pop(0)

    def drain(self):
        """Forgets every event read or queued so far."""
        self._read()
        self.pending.clear()

    def pixel(self, window, x, y):
        """The 0xRRGGBB colour of a window pixel now, or None when the window cannot show it
        (not mapped yet, gone, or the point outside it)."""
        image = _xlib.XGetImage(self.display, window, x, y, 1, 1, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            return image.contents.f.get_pixel(image, 0, 0) & 0xFFFFFF
        finally:
            image.contents.f.destroy_image(image)

    def size(self, window):
        """(width, height) of a window, or None when it is gone."""
        attributes = (ctypes.c_int * 64)()  # XWindowAttributes: x, y, width, height, ...
        if not _xlib.XGetWindowAttributes(self.display, window, attributes):
            return None
        return attributes[2], attributes[3]


def detection_overhead(display, samples=200):
    """What the watcher adds to a time it measures, in seconds: a window of its own is filled by
    a second connection, and the watcher's DAMAGE event and a pixel read that confirms it are
    timed from the moment the fill was flushed. Returns (event, event + pixel read) lists."""
    drawer = _xlib.XOpenDisplay(display.encode())
    if not drawer:
        raise RuntimeError(f'cannot open display {display}')
    try:
        root = _xlib.XDefaultRootWindow(drawer)
        window = _xlib.XCreateSimpleWindow(drawer, root, 0, 0, 64, 64, 0, 0, 0)
        _xlib.XMapWindow(drawer, window)
        _xlib.XSync(drawer, 0)
        gc = _xlib.XDefaultGC(drawer, 0)
        events, confirmed = [], []
        with Watcher(display) as watcher:
            watcher.watch(window)
            _xlib.XSync(watcher.display, 0)
            for i in range(samples):
                colour = 0xAAAAAA if i % 2 == 0 else 0x555555
                _xlib.XSync(drawer, 0)
                watcher.drain()
                _xlib.XSetForeground(drawer, gc, colour)
                _xlib.XFillRectangle(drawer, window, gc, 0, 0, 64, 64)
                start = time.monotonic()
                _xlib.XFlush(drawer)
                while True:
                    event = watcher.next_event(start + 5)
                    if event is None:
                        raise RuntimeError('the watcher saw no drawing of its own window')
                    if event[1] == 'damage' and event[2] == window:
                        break
                if watcher.pixel(window, 32, 32) != colour:
                    raise RuntimeError('the watcher read back the wrong colour')
                confirmed.append(time.monotonic() - start)
                events.append(event[0] - start)
        _xlib.XDestroyWindow(drawer, window)
        _xlib.XSync(drawer, 0)
    finally:
        _xlib.XCloseDisplay(drawer)
    return events, confirmed

