"""A private Xvfb for one run, and what the end-to-end tests and the paging benchmark need of X
beyond xdotool: screenshots of a rectangle, keys through XTEST and the close-button message.
Python's standard library only; Xlib through ctypes. Its users import it as `xserver`, with
tests/python on PYTHONPATH (set by ctest and bench/paging_time.sh)."""

import contextlib
import ctypes
import os
import subprocess
import time

_xlib = ctypes.CDLL("libX11.so.6")

_ZPixmap = 2
_AllPlanes = ctypes.c_ulong(0xFFFFFFFF)
_ClientMessage = 33


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage; the rest is never read here.
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_char)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XDefaultRootWindow.restype = ctypes.c_ulong
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XGetImage.restype = ctypes.POINTER(_XImage)
_xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_xlib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
_xlib.XInternAtom.restype = ctypes.c_ulong
_xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(_XEvent)]
_xlib.XFlush.argtypes = [ctypes.c_void_p]
_xlib.XStringToKeysym.restype = ctypes.c_ulong
_xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
_xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
_xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
_xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                      ctypes.c_ulong]
_xlib.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_xlib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]


# Xlib's own handler ends the process on any protocol error, leaving the server and the viewer
# running; this one only notes the error, and the call that made it raises.
_XErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_errors = []


@_XErrorHandler
def _note_error(_display, _event):
    _errors.append(True)
    return 0


_xlib.XSetErrorHandler.argtypes = [_XErrorHandler]
_xlib.XSetErrorHandler(_note_error)


class Screenshot:
    """A rectangle of the screen as 8-bit red, green and blue per pixel, rows top to bottom."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def sample(self, columns, rows):
        """The colours at the centres of a columns x rows grid of cells laid over the whole
        shot, as RGB bytes: a scaled-up emulated screen read back at its own resolution."""
        out = bytearray(3 * columns * rows)
        row_bytes = 3 * self.width
        xs = [int((x + 0.5) * self.width / columns) for x in range(columns)]
        for y in range(rows):
            sy = int((y + 0.5) * self.height / rows)
            line = self.rgb[sy * row_bytes:(sy + 1) * row_bytes]
            start = 3 * y * columns
            if self.width % columns == 0:
                step = self.width // columns
                first = 3 * (step // 2)
                for c in range(3):
                    out[start + c:start + 3 * columns:3] = line[first + c::3 * step][:columns]
            else:
                for x, sx in enumerate(xs):
                    out[start + 3 * x:start + 3 * x + 3] = line[3 * sx:3 * sx + 3]
        return bytes(out)

    def write_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.rgb)


def wait_window(find_windows, name, process=None, timeout=10):
    """The first window that `find_windows(name)` gives, waited for; an error if `process`
    ends first or none comes within `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        windows = find_windows(name)
        if windows:
            return windows[0]
        if process is not None and process.poll() is not None:
            raise AssertionError(f"the program ended ({process.returncode}) before "
                                 f"a window named {name} appeared")
        time.sleep(0.01)
    raise AssertionError(f"no window named {name} after {timeout} s")


class XServer:
    """Xvfb on a free display number, with an Xlib connection of its own. Use as a context
    manager: the server is killed on the way out, whatever happened."""

    def __init__(self, width, height, arguments=(), connect=True):
        self.width = width
        self.connect = connect
        self.height = height
        self.arguments = list(arguments)
        self.process = None
        self.connection = None
        self.env = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset", *self.arguments],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.__exit__(None, None, None)
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        if not self.connect:
            return self
        self.connection = _xlib.XOpenDisplay(self.display.encode())
        if not self.connection:
            self.__exit__(None, None, None)
            raise RuntimeError(f"cannot connect to Xvfb on {self.display}")
        self.root = _xlib.XDefaultRootWindow(self.connection)
        return self

    def __exit__(self, *exc):
        if self.connection:
            _xlib.XCloseDisplay(self.connection)
            self.connection = None
        if self.process:
            self.process.kill()
            self.process.wait()
            self.process = None
        return False

    def xdotool(self, *args, check=True, timeout=10):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result

    def find_windows(self, name, viewable=False):
        """The ids of the windows whose whole name is `name`; with `viewable`, only those
        mapped with all their ancestors (map state IsViewable), which alone take the focus."""
        only = ["--onlyvisible"] if viewable else []
        result = self.xdotool("search", *only, "--name", f"^{name}$", check=False)
        return [int(w) for w in result.stdout.split()]

    def wait_window(self, name, process=None, timeout=10):
        """The first viewable window named `name`: one found but not yet mapped refuses the
        focus (BadMatch)."""
        return wait_window(lambda n: self.find_windows(n, viewable=True), name, process, timeout)

    def geometry(self, window):
        """x, y, width, height of a window on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", str(window)).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

    def window_name(self, window):
        return self.xdotool("getwindowname", str(window)).stdout.rstrip("\n")

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window))

    def keys(self, *keys, delay_ms=0):
        self.xdotool("key", "--delay", str(delay_ms), *keys, timeout=60)

    def press(self, keysym):
        """One key pressed and released through XTEST, without starting a process: for
        timing, where xdotool's own start-up would count."""
        self.key_down(keysym)
        self.key_up(keysym)

    def key_down(self, keysym):
        """A key pressed through XTEST and left down, as a finger holds it."""
        self._fake_key(keysym, True)

    def key_up(self, keysym):
        self._fake_key(keysym, False)

    def _fake_key(self, keysym, down):
        if not hasattr(self, "_xtst"):
            self._xtst = ctypes.CDLL("libXtst.so.6")
            self._xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint,
                                                     ctypes.c_int, ctypes.c_ulong]
        code = _xlib.XKeysymToKeycode(self.connection, _xlib.XStringToKeysym(keysym.encode()))
        if not code:
            raise RuntimeError(f"no key for {keysym}")
        self._xtst.XTestFakeKeyEvent(self.connection, code, 1 if down else 0, 0)
        _xlib.XFlush(self.connection)

    def grab(self, x, y, width, height):
        _errors.clear()
        image = _xlib.XGetImage(self.connection, self.root, x, y, width, height, _AllPlanes,
                                _ZPixmap)
        if not image or _errors:
            raise RuntimeError(f"XGetImage of {width}x{height} at ({x}, {y}) failed")
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.byte_order != 0:
                raise RuntimeError(f"unexpected screen format {im.bits_per_pixel} bpp")
            raw = ctypes.string_at(im.data, im.bytes_per_line * height)
            stride = im.bytes_per_line
        finally:
            _xlib.XDestroyImage(image)
        rgb = bytearray(3 * width * height)
        for row in range(height):
            line = raw[row * stride:row * stride + 4 * width]
            start = 3 * width * row
            end = start + 3 * width
            # Pixels are stored blue, green, red, pad.
            rgb[start:end:3] = line[2::4]
            rgb[start + 1:end:3] = line[1::4]
            rgb[start + 2:end:3] = line[0::4]
        return Screenshot(width, height, bytes(rgb))

    def resize(self, window, width, height):
        self.xdotool("windowsize", str(window), str(width), str(height))

    @contextlib.contextmanager
    def covered(self, x, y, width, height):
        """A white window of another client over part of the screen while the block runs; the
        windows under it are exposed again when it goes."""
        cover = _xlib.XCreateSimpleWindow(self.connection, self.root, x, y, width, height, 0,
                                          0xFFFFFF, 0xFFFFFF)
        _xlib.XMapRaised(self.connection, cover)
        _xlib.XSync(self.connection, 0)
        try:
            yield
        finally:
            _xlib.XDestroyWindow(self.connection, cover)
            _xlib.XSync(self.connection, 0)

    def send_close(self, window):
        """What a window manager sends when the close button is clicked: WM_DELETE_WINDOW."""
        event = _XEvent()
        event.xclient.type = _ClientMessage
        event.xclient.window = window
        event.xclient.message_type = _xlib.XInternAtom(self.connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = _xlib.XInternAtom(self.connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not _xlib.XSendEvent(self.connection, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        _xlib.XSync(self.connection, 0)


@contextlib.contextmanager
def running(args, cwd, env):
    """The viewer as a child process; killed if still running on the way out."""
    process = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    try:
        yield process
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
