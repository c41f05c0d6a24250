#!/usr/bin/env python3
"""End-to-end tests: the real viewer in a real window on a private Xvfb, driven by xdotool keys.

Every screen is judged whole: the window is read back at the centre of each emulated pixel and
compared with the frame the headless display shows for the same arguments and keys
(render_frames). A mismatch leaves actual.ppm and expected.ppm in the work directory.

  PYTHONPATH=tests/python run_e2e.py --build <build dir> --work <scratch dir> <case>...
  PYTHONPATH=tests/python run_e2e.py --build <build dir> --work <scratch dir> screenshots
"""

import argparse
import ctypes
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from xserver import XServer, _xlib, running  # noqa: E402  (tests/python)
from sway_session import CannotStart, SwaySession  # noqa: E402  (tests/python)
from wayland_proxy import WaylandProxy  # noqa: E402

# The window's name: the program's alone before the first picture, then with the picture's.
TITLE = "TARVENOX( - [^ ]+)?"
# How long a wait for a state (a frame, a window, the program's end) may go on before the case
# fails: a hang guard, not a measure of speed, so long enough for a sanitizer build on a
# machine loaded many times over. Each wait ends as soon as its state is there.
PATIENCE = 60

_xlib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_xlib.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
_xlib.XReparentWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                  ctypes.c_int]
_xlib.XGrabServer.argtypes = [ctypes.c_void_p]
_xlib.XUngrabServer.argtypes = [ctypes.c_void_p]
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLES = os.path.join(ROOT, "samples")

# xdotool's name of each key, and render_frames' name of the BIOS key it gives.
KEYS = {
    "Return": "enter", "Next": "pgdn", "shift+q": "q", "Escape": "esc", "alt+x": "altx",
    "F10": "f10", "minus": "minus", "shift+d": "d", "a": "a", "shift+a": "a",
    "Prior": "pgup", "BackSpace": "backspace", "q": "letterq", "space": "space",
    "Right": "right", "Left": "left",
}


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, size, _maxval, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    return width, height, pixels


def write_ppm(path, width, height, rgb):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(rgb)


class Run:
    """One run of the viewer: the expected frames from the headless display, then the real
    program in the window, one key at a time."""

    def __init__(self, ctx, x, cwd, args, keys):
        self.ctx = ctx
        self.x = x
        self.cwd = cwd
        self.args = args
        self.keys = keys
        self.expected = ctx.render(cwd, args, [KEYS[k] for k in keys])
        self.process = None  # the viewer while it runs, for an `ending` that signals it

    def frames(self):
        return self.expected["frames"]

    def wait_frame(self, index, window, timeout=PATIENCE, picture=None):
        """Waits until the window shows expected frame `index`, pixel for pixel, under its
        title: over the whole window, or over `picture` (x, y, width, height inside it)."""
        width, height, want = self.expected["frames"][index]
        title = self.expected["titles"][index]
        deadline = time.monotonic() + timeout
        while True:
            geometry = self.x.geometry(window)
            if picture:
                geometry = (geometry[0] + picture[0], geometry[1] + picture[1], *picture[2:])
            shot = self.x.grab(*geometry)
            got = shot.sample(width, height)
            if got == want:
                name = self.x.window_name(window)
                if name == title:
                    return shot
                if time.monotonic() > deadline:
                    raise Failure(f"frame {index} is titled {name!r}, want {title!r}")
            if time.monotonic() > deadline:
                stem = os.path.join(self.ctx.work, f"{self.ctx.case}-frame{index}")
                write_ppm(stem + "-actual.ppm", width, height, got)
                write_ppm(stem + "-expected.ppm", width, height, want)
                bad = [i // 3 for i in range(0, len(want), 3) if got[i:i + 3] != want[i:i + 3]]
                first = bad[0]
                raise Failure(
                    f"frame {index}: {len(bad)} of {width * height} pixels differ; first at "
                    f"({first % width}, {first // width}): got {tuple(got[3 * first:3 * first + 3])}"
                    f" want {tuple(want[3 * first:3 * first + 3])}; see {stem}-*.ppm")
            time.sleep(0.02)

    def play(self, before_key=None, ending=None, command=None, before_start=None,
             at_window=None):
        """Runs the viewer (after `before_start`, if given; through `command` if given, a list
        the viewer's own command line is added to), lets `at_window` act as soon as the window
        appears, checks every expected frame and sends the keys, then lets `ending` act on the
        window and the process if given; returns the status, the console text and the window's
        geometry. Nothing but the viewer's own text may be on its error output."""
        frames = self.expected["frames"]
        if before_start:
            before_start()
        args = [*(command or []), self.ctx.viewer, *self.args]
        with running(args, self.cwd, viewer_env(self.x.env)) as process:
            self.process = process
            window = self.x.wait_window(TITLE, process, timeout=PATIENCE)
            self.x.focus(window)
            if at_window:
                at_window(window)
            geometry = self.x.geometry(window)
            for i, key in enumerate(self.keys):
                if i < len(frames):
                    self.wait_frame(i, window)
                if before_key:
                    before_key(i, window)
                self.x.keys(key)
            if ending:
                self.wait_frame(len(self.keys), window)
                ending(window, process)
            try:
                out, err = process.communicate(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                raise Failure(f"the viewer still runs after the keys {self.keys}")
            status = process.returncode
        check(not self.x.find_windows(TITLE), "the window is still there after the program ended")
        check(status == self.expected["status"] == 0,
              f"status {status}, the headless run gave {self.expected['status']}; the "
              f"viewer's error output ends with:\n{err.decode(errors='replace')[-3000:]}")
        check(err == b"", f"error output {err.decode(errors='replace')[-3000:]!r}")
        console = out.decode()
        if command is None:
            check(console == self.expected["console"],
                  f"console {console!r}, the headless run wrote {self.expected['console']!r}")
        return status, console, geometry


BACKEND = None  # the display the viewer is told to use, or its own choice
WAYLAND = False  # whether the cases run in a Wayland compositor


def viewer_env(env):
    """The X server's environment, with the display to use and the leak checker (in a
    sanitizer build) told to pass over what system libraries keep until the end, and not to
    report that it did."""
    env = dict(env)
    if BACKEND:
        env["TARVENOX_BACKEND"] = BACKEND
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"),
                                                  f"suppressions={suppressions}",
                                                  "print_suppressions=0"]))
    if WAYLAND and BACKEND != "wayland":
        # SDL unloads the Wayland libraries it loaded itself (the cursor theme, xkbcommon ...)
        # at its end, and what they keep can no longer be told from the program's own: the
        # leak check of the program's code is the X11 runs' and the native Wayland display's.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return env


class Context:
    def __init__(self, build, work, case):
        self.build = build
        self.viewer = os.path.join(build, "program", "tarvenox")
        self.renderer = os.path.join(build, "tests", "tools", "render_frames")
        self.oracle = os.path.join(build, "tests", "tools", "oracle_colours")
        self.work = work
        self.case = case
        self.made = []  # scratch directories, removed when the case passes

    def render(self, cwd, args, key_names):
        out = tempfile.mkdtemp(dir=self.work, prefix=f"{self.case}-expected-")
        subprocess.run([self.renderer, out, ",".join(key_names), *args], cwd=cwd, check=True)
        frames = []
        i = 0
        while os.path.exists(os.path.join(out, f"frame-{i}.ppm")):
            frames.append(read_ppm(os.path.join(out, f"frame-{i}.ppm")))
            i += 1
        with open(os.path.join(out, "console.txt"), encoding="latin-1") as f:
            console = f.read()
        with open(os.path.join(out, "status.txt")) as f:
            status = int(f.read())
        with open(os.path.join(out, "titles.txt"), encoding="latin-1") as f:
            titles = f.read().splitlines()
        shutil.rmtree(out)
        return {"frames": frames, "console": console, "status": status, "titles": titles}

    def directory(self, files):
        """A scratch directory holding `files`: name -> sample name or bytes."""
        path = tempfile.mkdtemp(dir=self.work, prefix=f"{self.case}-pics-")
        self.made.append(path)
        for name, source in files.items():
            data = source if isinstance(source, bytes) else sample(source)
            with open(os.path.join(path, name), "wb") as f:
                f.write(data)
        return path


def sample(name):
    with open(os.path.join(SAMPLES, name), "rb") as f:
        return f.read()


def picture_index(image, x, y):
    """The colour index of pixel (x, y) of a picture in the bit-image layout."""
    width = image[0] + 256 * image[1] + 1
    plane_bytes = (width + 7) // 8
    row = 4 + y * 4 * plane_bytes
    index = 0
    for plane in range(4):
        if image[row + plane * plane_bytes + x // 8] & (0x80 >> (x % 8)):
            index |= 8 >> plane
    return index


def oracle_colours(ctx, palette=None, ega=False):
    """The 16 colours a palette file (a sample's name, or none) must show, by the tests' oracle."""
    command = [ctx.oracle] + (["--ega"] if ega else [])
    if palette:
        command.append(os.path.join(SAMPLES, palette))
    lines = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split("\n")
    return [tuple(int(v) for v in line.split()) for line in lines if line]


def check_screen(frame, picture, colours, message_row_top, cell_height, message):
    """Checks a reference frame against the picture and palette worked out here, apart from
    the viewer's code: every picture pixel in its colour, the rest of the screen in colour 0
    except the panel, and the palette message (colour 14) present or absent below the panel."""
    width, height, rgb = frame
    w = picture[0] + 256 * picture[1] + 1
    h = min(picture[2] + 256 * picture[3] + 1, height)

    def at(x, y):
        i = 3 * (y * width + x)
        return tuple(rgb[i:i + 3])

    for y in range(0, h, 3):
        for x in range(0, w, 3):
            want = colours[picture_index(picture, x, y)]
            check(at(x, y) == want, f"picture pixel ({x}, {y}) is {at(x, y)}, want {want}")
    panel_left = 432
    for y in range(0, height, 2):
        for x in range(0, width, 2):
            inside_picture = x < w and y < h
            in_panel = x >= panel_left and cell_height * 19 <= y < message_row_top + cell_height
            if not inside_picture and not in_panel:
                check(at(x, y) == colours[0], f"({x}, {y}) is {at(x, y)}, not cleared")
    yellow = sum(1 for y in range(message_row_top, message_row_top + cell_height)
                 for x in range(panel_left, panel_left + 8 * 20) if at(x, y) == colours[14])
    check((yellow > 0) == message, f"{yellow} pixels of a palette message, want "
                                   f"{'some' if message else 'none'}")


def distinct(frames, a, b):
    check(frames[a][2] != frames[b][2], f"frames {a} and {b} are alike; the case shows nothing")


# A directory with a picture and its palette, an invalid picture, the palette itself found by
# the walk, and a second picture without a palette.
def walk_directory(ctx, first, palette):
    return ctx.directory({
        "A.IMG": first,
        "A.PAL": palette,
        "B.IMG": sample("CARD.IMG")[:-1],  # one byte short: passed over
        "C.IMG": "TOWER.IMG",  # 480 rows, no palette: "No palette data"
    })


def case_walk_vga(ctx, x):
    pics = walk_directory(ctx, "MANDEL.IMG", "MANDEL.PAL")
    # From the directory above, so the pattern's directory goes in front of every name.
    run = Run(ctx, x, ctx.work, [os.path.basename(pics) + "/*.*"], ["Return", "Next"])
    check(len(run.frames()) == 2, f"{len(run.frames())} screens, want 2 (A.IMG and C.IMG)")
    check(all(h == 480 for _w, h, _p in run.frames()), "not the 640x480 screen")
    distinct(run.frames(), 0, 1)
    own = oracle_colours(ctx, "MANDEL.PAL")
    default = oracle_colours(ctx)
    check_screen(run.frames()[0], sample("MANDEL.IMG"), own, 384, 16, message=False)
    check_screen(run.frames()[1], sample("TOWER.IMG"), default, 384, 16, message=True)
    _status, console, geometry = run.play()
    check(console == "No more files.\n\n", f"console {console!r}")
    check(geometry[2:] == (1280, 960), f"window {geometry[2]}x{geometry[3]}, want 1280x960")


def case_walk_ega(ctx, x):
    cwd = walk_directory(ctx, "RINGS.IMG", "RINGS.PAL")
    run = Run(ctx, x, cwd, ["*.*", "/e"], ["shift+q", "Return"])
    check(len(run.frames()) == 2, f"{len(run.frames())} screens, want 2")
    check(all(h == 350 for _w, h, _p in run.frames()), "not the 640x350 screen")
    distinct(run.frames(), 0, 1)
    own = oracle_colours(ctx, "RINGS.PAL", ega=True)
    default = oracle_colours(ctx, ega=True)
    check_screen(run.frames()[0], sample("RINGS.IMG"), own, 336, 14, message=False)
    # TOWER.IMG is cut at row 349, its cellar band unseen.
    check_screen(run.frames()[1], sample("TOWER.IMG"), default, 336, 14, message=True)
    _status, console, geometry = run.play()
    check(console == "No more files.\n\n", f"console {console!r}")
    check(geometry[2:] == (1280, 960), f"the EGA screen is not stretched to 4:3: {geometry}")


def case_quit_keys(ctx, x):
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG", "MANDEL.IMG": "MANDEL.IMG"})
    for key in ["Escape", "alt+x", "F10", "minus", "shift+d"]:
        run = Run(ctx, x, cwd, ["*.img"], [key])
        _status, console, _geometry = run.play()
        check(console == "", f"{key}: console {console!r}")


def case_ignored_keys(ctx, x):
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG", "MANDEL.IMG": "MANDEL.IMG"})
    run = Run(ctx, x, cwd, ["*.img"], ["a", "shift+a", "Escape"])

    def still_running(i, _window):
        # Each wait shows the same picture; the program is still waiting for its key.
        if i > 0:
            time.sleep(0.2)
            check(x.find_windows(TITLE), f"the window went after key {i}")

    check(run.frames()[0][2] == run.frames()[1][2] == run.frames()[2][2], "A changed the screen")
    run.play(before_key=still_running)


def case_close_button(ctx, x):
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG", "MANDEL.IMG": "MANDEL.IMG"})
    # The headless display answers the wait after the last key with a break, as the close
    # button is one.
    run = Run(ctx, x, cwd, ["*.img"], [])
    run.play(ending=lambda window, _process: x.send_close(window))


def case_interrupt(ctx, x):
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG", "MANDEL.IMG": "MANDEL.IMG"})
    # SIGINT while a picture is shown is a break, as in the headless run after the last key:
    # the program ends through its exit routine, status 0, and takes its window with it.
    run = Run(ctx, x, cwd, ["*.img"], [])
    run.play(ending=lambda _window, process: process.send_signal(signal.SIGINT))


def case_palette_argument(ctx, x):
    cwd = ctx.directory({"MANDEL.IMG": "MANDEL.IMG", "MANDEL.PAL": "MANDEL.PAL",
                         "RINGS.IMG": "RINGS.IMG", "GREY.PAL": "GREY.PAL"})
    run = Run(ctx, x, cwd, ["*.IMG", "grey"], ["Return", "Return"])
    # The named palette, not MANDEL.PAL: every colour of the first screen is a grey.
    _w, _h, first = run.frames()[0]
    check(all(first[i] == first[i + 1] == first[i + 2] for i in range(0, len(first), 3)),
          "the first picture is not in the grey palette")
    run.play()


def case_list_and_back(ctx, x):
    """The names a shell or a file manager hands over, a folder among them, in one window: in
    the order given, each in its own palette, an invalid file passed over; BackSpace and PgUp
    show the picture before again as it was, and do nothing at the first."""
    cwd = ctx.directory({"A.IMG": "MANDEL.IMG", "A.PAL": "MANDEL.PAL", "B.IMG": "RINGS.IMG",
                         "BAD.IMG": sample("CARD.IMG")[:-1]})
    os.makedirs(os.path.join(cwd, "pics"))
    with open(os.path.join(cwd, "pics", "T.IMG"), "wb") as f:
        f.write(sample("TOWER.IMG"))
    keys = ["Return", "BackSpace", "Next", "Prior", "Prior", "Return", "Return", "Return"]
    run = Run(ctx, x, cwd, ["B.IMG", "BAD.IMG", "pics", "A.IMG"], keys)
    frames = run.frames()
    check(len(frames) == 8, f"{len(frames)} screens, want 8")
    check(run.expected["titles"][:2] == ["TARVENOX - B.IMG", "TARVENOX - T.IMG"],
          f"titles {run.expected['titles']}")
    default = oracle_colours(ctx)
    check_screen(frames[0], sample("RINGS.IMG"), default, 384, 16, message=True)
    check_screen(frames[1], sample("TOWER.IMG"), default, 384, 16, message=True)
    check_screen(frames[7], sample("MANDEL.IMG"), oracle_colours(ctx, "MANDEL.PAL"), 384, 16,
                 message=False)
    distinct(frames, 0, 1)
    # Back to B and on to T; back at B, the first, once more does nothing.
    for again, first in [(2, 0), (3, 1), (4, 0), (5, 0), (6, 1)]:
        check(frames[again] == frames[first], f"frame {again} is not frame {first} again")
    _status, console, _geometry = run.play()
    check(console == "No more files.\n\n", f"console {console!r}")


def case_linux_keys(ctx, x):
    """The keys other Linux viewers have: Left does nothing at the first picture, Space and
    Right go on, Left goes back, q quits."""
    cwd = ctx.directory({"A.IMG": "MANDEL.IMG", "B.IMG": "RINGS.IMG", "C.IMG": "TOWER.IMG"})
    run = Run(ctx, x, cwd, ["*.IMG"], ["Left", "space", "Right", "Left", "q"])
    frames = run.frames()
    check(len(frames) == 5, f"{len(frames)} screens, want 5")
    distinct(frames, 0, 2)
    distinct(frames, 2, 3)
    for again, first in [(1, 0), (4, 2)]:
        check(frames[again] == frames[first], f"frame {again} is not frame {first} again")
    _status, console, _geometry = run.play()
    check(console == "", f"console {console!r}")


def xprop(x, window, *names):
    return subprocess.run(["xprop", "-id", str(window), *names], env=x.env, capture_output=True,
                          text=True, check=True, timeout=10).stdout


def case_window(ctx, x):
    """At 1x on a small desktop: the title, the documented size, the limits a window manager
    keeps the window to, and the icon."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    run = Run(ctx, x, cwd, ["ICON.IMG"], ["Escape"])
    seen = {}

    def look(_i, window):
        seen["name"] = x.window_name(window)
        seen["geometry"] = x.geometry(window)
        seen["hints"] = xprop(x, window, "WM_NORMAL_HINTS")
        seen["icon"] = xprop(x, window, "-notype", "_NET_WM_ICON").splitlines()[0]

    run.play(before_key=look)
    check(seen["name"] == "TARVENOX - ICON.IMG", f"title {seen['name']!r}")
    check(seen["geometry"][2:] == (640, 480), f"window {seen['geometry']}, want 640x480")
    for limit in ["minimum size: 640 by 480", "maximum size: 8192 by 8192"]:
        check(limit in seen["hints"], f"no {limit} in {seen['hints']!r}")
    check("Icon (64 x 64)" in seen["icon"], f"icon {seen['icon']!r}")


def case_wayland_window(ctx, x):
    """At 1x on a small output: the title, the application id the desktop entry names, the
    documented size."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    run = Run(ctx, x, cwd, ["ICON.IMG"], ["Escape"])
    seen = {}

    def look(_i, window):
        node = x._window(window)
        seen["name"], seen["app_id"] = node.get("name"), node.get("app_id")
        seen["geometry"] = x.geometry(window)

    run.play(before_key=look)
    check(seen["name"] == "TARVENOX - ICON.IMG", f"title {seen['name']!r}")
    check(seen["app_id"] == "tarvenox", f"app_id {seen['app_id']!r}")
    check(seen["geometry"][2:] == (640, 480), f"window {seen['geometry']}, want 640x480")


def case_huge_window(ctx, x):
    """A window made larger than a surface can be, by a client that no window manager stops:
    the viewer brings it back within its limit and goes on."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    run = Run(ctx, x, cwd, ["ICON.IMG"], ["Escape"])

    def resize(_i, window):
        x.xdotool("windowsize", str(window), "23171", "23171")
        deadline = time.monotonic() + PATIENCE
        while x.geometry(window)[2:] != (8192, 8192):
            check(time.monotonic() < deadline, f"window {x.geometry(window)}, want 8192x8192")
            time.sleep(0.05)
        # Back to a size that can be read back whole, where the same screen must show.
        x.xdotool("windowsize", str(window), "1280", "960")
        run.wait_frame(0, window)

    run.play(before_key=resize)


def root_cardinals(x, name, values):
    subprocess.run(["xprop", "-root", "-f", name, "32c", "-set", name, values], env=x.env,
                   check=True, timeout=10)


def case_hostile_work_area(ctx, x):
    """Root properties any client may set, naming a desktop far past the work areas listed:
    the first desktop's area is taken, and the window opens in it at its default size."""
    root_cardinals(x, "_NET_CURRENT_DESKTOP", "4294967283")
    root_cardinals(x, "_NET_WORKAREA", "0,0,1920,1200")
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    seen = {}
    status, _console, _geometry = Run(ctx, x, cwd, ["ICON.IMG"], ["Escape"]).play(
        before_key=lambda _i, window: seen.setdefault("geometry", x.geometry(window)))
    check(status == 0, f"status {status}")
    check(seen["geometry"][2:] == (1280, 960), f"window {seen['geometry']}, want 1280x960")


def case_large_desktop(ctx, x):
    """A desktop with room for a 13x window: the first window is the largest multiple of
    640x480 within 8192 a side, 7680x5760, not one past the limit."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    seen = {}
    Run(ctx, x, cwd, ["ICON.IMG"], ["Escape"]).play(
        before_key=lambda _i, window: seen.setdefault("geometry", x.geometry(window)))
    check(seen["geometry"][2:] == (7680, 5760), f"window {seen['geometry']}, want 7680x5760")


# Every way out of a picture's key wait gives status 0 and no text but the viewer's own, the
# headless run's for a break: the window system going away under it, and signals.
def ending_case(ctx, x, end):
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    Run(ctx, x, cwd, ["ICON.IMG"], []).play(ending=end)


def case_x_server_killed(ctx, x):
    def kill_server(_window, _process):
        # The harness's own connection goes first, or its Xlib would end the harness.
        _xlib.XCloseDisplay(x.connection)
        x.connection = None
        x.process.kill()
        x.process.wait()
    ending_case(ctx, x, kill_server)


def check_ended_as_break(process, run, after):
    """The viewer ends by itself `after` something: status 0, the headless run's console (a
    break's, there) and no words of a library's own on the standard error."""
    try:
        out, err = process.communicate(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        raise Failure(f"the viewer still runs after {after}")
    check(process.returncode == 0, f"status {process.returncode}: {err.decode()[-3000:]}")
    check(err == b"", f"error output {err.decode(errors='replace')[-3000:]!r}")
    check(out.decode() == run.expected["console"],
          f"console {out.decode()!r}, the headless run wrote {run.expected['console']!r}")


def case_compositor_killed(ctx, x):
    """The compositor gone under a picture's key wait: the program ends through its exit
    routine, status 0, with the headless run's console and no words of a library's own."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    run = Run(ctx, x, cwd, ["ICON.IMG"], [])
    with running([ctx.viewer, "ICON.IMG"], cwd, viewer_env(x.env)) as process:
        window = x.wait_window(TITLE, process, timeout=PATIENCE)
        run.wait_frame(0, window)
        x.process.kill()
        x.process.wait()
        x.process = None
        check_ended_as_break(process, run, "its compositor went")


def proxied_end(ctx, x, fault, end=None, keymap_size=None):
    """The viewer through a proxy socket that makes `fault` once the first picture is shown,
    then `end` (if given) to the viewer: it ends as by a break, status 0, with the headless
    run's console and no words of a library's own."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    run = Run(ctx, x, cwd, ["ICON.IMG"], [])
    with WaylandProxy(x.runtime, x.display, keymap_size=keymap_size) as proxy:
        env = dict(viewer_env(x.env), WAYLAND_DISPLAY=proxy.name)
        with running([ctx.viewer, "ICON.IMG"], cwd, env) as process:
            window = x.wait_window(TITLE, process, timeout=PATIENCE)
            x.focus(window)
            run.wait_frame(0, window)
            fault(proxy)
            if end:
                end(process)
            check_ended_as_break(process, run, "the fault")
    return proxy


def case_unanswering_compositor(ctx, x):
    """A compositor that stops answering: a SIGTERM still ends the viewer at once."""
    proxied_end(ctx, x, lambda proxy: proxy.stall(),
                lambda process: process.send_signal(signal.SIGTERM))


def case_scaled_output(ctx, x):
    """An output at scale 2 (2560x2048 pixels, 1280x1024 in the desktop's units): the window
    opens at 1280x960 units, its buffer of 2560x1920 pixels at buffer scale 2 (a buffer scale
    that does not match its pixels makes the window twice or half that), the pictures whole."""
    x.swaymsg("output", "HEADLESS-1", "scale", "2")
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG", "MANDEL.IMG": "MANDEL.IMG"})
    run = Run(ctx, x, cwd, ["*.img"], ["Return", "Escape"])
    seen = {}

    def look(i, window):
        if i == 0:
            seen["geometry"] = x.geometry(window)
            seen["shot"] = run.wait_frame(0, window)

    run.play(before_key=look)
    check(seen["geometry"][2:] == (1280, 960), f"window {seen['geometry']}, want 1280x960")
    shot = seen["shot"]
    check((shot.width, shot.height) == (2560, 1920),
          f"the window is {shot.width}x{shot.height} pixels, want 2560x1920")


def case_changed_rows_damaged(ctx, x):
    """Through a proxy that notes the surface's requests: a key that changes nothing commits
    nothing, and paging to the next picture damages every buffer row that changed and not
    the rows that stayed (the window at scale 2, so each frame row is two buffer rows)."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG", "MANDEL.IMG": "MANDEL.IMG"})
    run = Run(ctx, x, cwd, ["*.img"], ["a", "Return", "Escape"])
    frames = run.frames()
    width, height, first = frames[1]
    _w, _h, second = frames[2]
    row = 3 * width
    changed = {y for y in range(height) if first[y * row:(y + 1) * row] !=
               second[y * row:(y + 1) * row]}
    check(changed and len(changed) < height, "the two pictures leave no row alike")
    with WaylandProxy(x.runtime, x.display) as proxy:
        x.env = dict(x.env, WAYLAND_DISPLAY=proxy.name)
        marks = {}

        def note(i, _window):
            # Frame 0 is on screen before the ignored key, frame 2 after Return: by then the
            # viewer has taken both keys, in order.
            marks[i] = len(proxy.surface_requests)

        try:
            run.play(before_key=note)
        finally:
            x.env = dict(x.env, WAYLAND_DISPLAY=x.display)
    # The commits between, each with the damage that went before it. A commit with none
    # answers a configure; one with damage shows a new frame.
    shown, damage = [], set()
    for request in proxy.surface_requests[marks[0]:marks[2]]:
        if request[0] == "damage":
            _x, top, _width, rows = request[1:]
            damage.update(range(top, top + rows))
        elif damage:
            shown.append(damage)
            damage = set()
    check(len(shown) == 1, f"{len(shown)} frames shown for one new picture and a key that "
                           f"changed nothing")
    want = {2 * y + k for y in changed for k in (0, 1)}
    check(want <= shown[0], f"rows changed but not damaged: {sorted(want - shown[0])[:10]}")
    unchanged = {2 * y for y in range(height) if y not in changed}
    check(unchanged - shown[0], "every row was damaged, the unchanged ones too")


def case_client_decorations(ctx, x):
    """A compositor without xdg-decoration (GNOME's kind, made here by a proxy that does not
    tell of it): libdecor decorates the window, the picture shows whole under its title bar,
    the title and application id are the viewer's, and its close button ends the viewer as a
    break does."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    run = Run(ctx, x, cwd, ["ICON.IMG"], [])
    with WaylandProxy(x.runtime, x.display, hidden=["zxdg_decoration_manager_v1"]) as proxy:
        env = dict(viewer_env(x.env), WAYLAND_DISPLAY=proxy.name)
        with running([ctx.viewer, "ICON.IMG"], cwd, env) as process:
            window = x.wait_window(TITLE, process, timeout=PATIENCE)
            _left, _top, width, height = x.geometry(window)
            check(width == 640 and height > 480, f"window {width}x{height}: no title bar above")
            run.wait_frame(0, window, picture=(0, height - 480, 640, 480))
            node = x._window(window)
            check(node.get("app_id") == "tarvenox", f"app_id {node.get('app_id')!r}")
            x.send_close(window)
            check_ended_as_break(process, run, "its close button")


def case_unanswering_at_start(ctx, x):
    """A compositor that accepts the connection and never answers: the display's first round
    trip waits, and a SIGTERM still ends the viewer at once, through its exit routine."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    with WaylandProxy(x.runtime, x.display) as proxy:
        proxy.stall()
        env = dict(viewer_env(x.env), WAYLAND_DISPLAY=proxy.name)
        with running([ctx.viewer, "ICON.IMG"], cwd, env) as process:
            deadline = time.monotonic() + PATIENCE
            while proxy.connections == 0:
                check(time.monotonic() < deadline, "the viewer never connected")
                check(process.poll() is None, f"the viewer ended: {process.returncode}")
                time.sleep(0.02)
            process.send_signal(signal.SIGTERM)
            try:
                out, err = process.communicate(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                raise Failure("the viewer still runs after SIGTERM")
    check(process.returncode == 0, f"status {process.returncode}: {err.decode()[-3000:]}")
    check(not [line for line in err.splitlines() if not line.startswith(b"tarvenox: ")],
          f"error output {err.decode(errors='replace')[-3000:]!r}")


def case_protocol_error(ctx, x):
    """A protocol error from the compositor ends the viewer through its exit routine."""
    proxied_end(ctx, x, lambda proxy: proxy.send_error())


def case_hostile_keymap(ctx, x):
    """A keymap whose size claims 4 GB: refused before anything is mapped; the keys of that
    keyboard say nothing (an Escape would end the viewer without the break's "^C"), and the
    viewer goes on until its close button."""
    def close(proxy):
        x.keys("Escape")
        check(proxy.keymaps_rewritten > 0, "no keymap passed the proxy")
        x.send_close(x.find_windows(TITLE)[0])
    proxied_end(ctx, x, close, keymap_size=0xFFFFFFF0)


def case_x_client_killed(ctx, x):
    ending_case(ctx, x, lambda window, _process: x.xdotool("windowkill", str(window)))


def case_window_destroyed(ctx, x):
    def destroy(window, _process):
        _xlib.XDestroyWindow(x.connection, window)
        _xlib.XSync(x.connection, 0)
    ending_case(ctx, x, destroy)


def case_parent_gone(ctx, x):
    """Another client takes the window in as its own child, then goes: the server destroys the
    window with that client's, and the viewer ends as its close button ends it. The grace is
    made an hour long, so that a way out stuck on the gone window fails the case."""
    x.env["TARVENOX_BREAK_GRACE_MS"] = "3600000"
    def adopt_and_leave(window, _process):
        other = _xlib.XOpenDisplay(x.display.encode())
        check(other, "no second connection to the server")
        root = _xlib.XDefaultRootWindow(other)
        parent = _xlib.XCreateSimpleWindow(other, root, 0, 0, 700, 500, 0, 0, 0)
        _xlib.XReparentWindow(other, window, parent, 0, 0)
        _xlib.XSync(other, 0)
        _xlib.XCloseDisplay(other)
    ending_case(ctx, x, adopt_and_leave)


def unanswering_end(ctx, x, hold, release):
    """SIGTERM while the server answers nobody but another client (`hold` makes it so): the
    viewer notices the break, and its way out, which needs the server, still ends within the
    grace with status 0 and its own text only."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    run = Run(ctx, x, cwd, ["ICON.IMG"], [])
    with running([ctx.viewer, "ICON.IMG"], cwd, viewer_env(x.env)) as process:
        window = x.wait_window(TITLE, process, timeout=PATIENCE)
        run.wait_frame(0, window)
        held = hold()
        try:
            process.send_signal(signal.SIGTERM)
            try:
                out, err = process.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                raise Failure("the viewer still runs 10 s after SIGTERM")
        finally:
            release(held)
    check(process.returncode == 0, f"status {process.returncode}; error output {err[-3000:]!r}")
    check(out == run.expected["console"].encode() and err == b"", f"wrote {out!r} and {err!r}")


def case_stopped_server(ctx, x):
    def stop():
        # The harness's own connection is not used while the server is stopped.
        x.process.send_signal(signal.SIGSTOP)

    unanswering_end(ctx, x, stop, lambda _held: x.process.send_signal(signal.SIGCONT))


def case_grabbed_server(ctx, x):
    def grab():
        other = _xlib.XOpenDisplay(x.display.encode())
        check(other, "no second connection to the server")
        _xlib.XGrabServer(other)
        _xlib.XSync(other, 0)
        return other

    def release(other):
        _xlib.XUngrabServer(other)
        _xlib.XCloseDisplay(other)

    unanswering_end(ctx, x, grab, release)


def case_hangup(ctx, x):
    ending_case(ctx, x, lambda _window, process: process.send_signal(signal.SIGHUP))


def case_output_closed(ctx, x):
    """Standard output closed: the walk's last line goes nowhere, and the window system's
    connection never takes the descriptor, so the program still ends."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    run = Run(ctx, x, cwd, ["ICON.IMG"], ["Return"])
    check(run.expected["console"] == "No more files.\n\n", f"{run.expected['console']!r}")
    _status, console, _geometry = run.play(command=["sh", "-c", 'exec "$0" "$@" >&-'])
    check(console == "", f"console {console!r} on a closed output")


class StalledDisplay:
    """A display that takes connections and never answers them, as a stalled forwarded one
    does: a local X socket (abstract, so it leaves no file) of a number no server uses. Made
    with `accepting=False`, it refuses them instead, as where no server runs; bound all the
    while, the number is taken from every other case meanwhile."""

    def __init__(self, accepting=True, refusal=None, hold=None):
        self.accepting = accepting
        # Made with a `refusal`, it answers each connection's setup with that failure, as a
        # server does to a client without its authorization; with a `hold` (an Event) only once
        # that is set, or after PATIENCE.
        self.refusal = refusal
        self.hold = hold

    def __enter__(self):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in range(600, 700):
            try:
                self.socket.bind(f"\0/tmp/.X11-unix/X{number}")
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free display number for a stalled display")
        self.display = f":{number}"
        self.accepted = []
        self.connected = threading.Event()
        if self.accepting:
            self.socket.listen(8)
            threading.Thread(target=self._accept, daemon=True).start()
        return self

    def _accept(self):
        while True:
            try:
                connection, _address = self.socket.accept()
            except OSError:
                return
            self.accepted.append(connection)
            if self.refusal is not None:
                self._refuse(connection)
            self.connected.set()

    def _refuse(self, connection):
        request = connection.recv(4096)
        if self.hold is not None:
            self.hold.wait(PATIENCE)
        order = "<" if request[:1] == b"l" else ">"
        reason = self.refusal.encode()
        padded = reason + b"\0" * (-len(reason) % 4)
        connection.sendall(struct.pack(order + "BBHHH", 0, len(reason), 11, 0, len(padded) // 4)
                           + padded)

    def __exit__(self, *exc):
        self.socket.close()
        for connection in self.accepted:
            connection.close()
        return False


def wait_taken(process, number):
    """Waits until the process has taken signal `number` off its pending set (or has ended)."""
    bit = 1 << (number - 1)
    deadline = time.monotonic() + PATIENCE
    while process.poll() is None:
        try:
            with open(f"/proc/{process.pid}/status") as status:
                pending = [int(line.split()[1], 16) for line in status
                           if line.startswith(("SigPnd:", "ShdPnd:"))]
        except FileNotFoundError:
            return
        if not any(mask & bit for mask in pending):
            return
        check(time.monotonic() < deadline, f"signal {number} still pending")
        time.sleep(0.01)


def case_stalled_display(ctx, _x):
    """Stuck connecting to a display that never answers, the program cannot look for a break:
    a break still pending after a grace, or a second signal, ends it at once, with status 0 as
    its exit routine is installed by then. With two signals the grace is made an hour long, so
    that the program's end can only be the second signal's doing."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    for signals, grace in [([signal.SIGTERM], None), ([signal.SIGINT, signal.SIGINT], 3600000)]:
        with StalledDisplay() as stalled:
            env = viewer_env(dict(os.environ, DISPLAY=stalled.display))
            env.pop("WAYLAND_DISPLAY", None)
            if grace:
                env["TARVENOX_BREAK_GRACE_MS"] = str(grace)
            with running([ctx.viewer, "ICON.IMG"], cwd, env) as process:
                check(stalled.connected.wait(PATIENCE), "the viewer never connected")
                time.sleep(0.2)
                check(process.poll() is None, f"the viewer ended ({process.returncode}) unasked")
                for number in signals:
                    process.send_signal(number)
                    # Two signals of one kind still pending merge into one.
                    wait_taken(process, number)
                try:
                    out, err = process.communicate(timeout=PATIENCE)
                except subprocess.TimeoutExpired:
                    raise Failure(f"the viewer still runs after {signals}")
        names = "+".join(signal.Signals(n).name for n in signals)
        check(process.returncode == 0, f"{names}: status {process.returncode}")
        check(out == b"" and err == b"", f"{names}: wrote {out!r} and {err!r}")


def case_refused_display(ctx, _x):
    """A server that refuses the connection (no authorization) is asked once: a refusal does
    not pass on a second try, and the viewer says at once that it has no display, in its own
    words only."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    reason = "Authorization required, but no authorization protocol specified\n"
    with StalledDisplay(refusal=reason) as refusing:
        env = viewer_env(dict(os.environ, DISPLAY=refusing.display))
        env.pop("WAYLAND_DISPLAY", None)
        result = subprocess.run([ctx.viewer, "ICON.IMG"], cwd=cwd, env=env, capture_output=True,
                                timeout=30)
        asked = len(refusing.accepted)
    check((result.returncode, result.stdout) == (0, b"EGA/VGA graphics required.\n"),
          f"status {result.returncode}, wrote {result.stdout!r}")
    check(asked == 1, f"asked {asked} times")
    # libxcb writes the server's reason itself; only the viewer's own words reach the user.
    check(b"Authorization" not in result.stderr and result.stderr.startswith(b"tarvenox: "),
          f"wrote {result.stderr!r} on its standard error")


def case_hint_while_refused(ctx, _x):
    """A hint the front door writes while the connection is still waiting for the server's
    answer reaches the user, though the server then refuses: only what libxcb itself writes
    during the connect is kept from the standard error. The refusal is held until the hint has
    come out (or PATIENCE has passed, when it was swallowed)."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    hint = b"tarvenox: --chek is read as a palette name; did you mean tarvenox --check?\n"
    reason = "Authorization required, but no authorization protocol specified\n"
    written = threading.Event()
    with StalledDisplay(refusal=reason, hold=written) as refusing:
        env = viewer_env(dict(os.environ, DISPLAY=refusing.display))
        env.pop("WAYLAND_DISPLAY", None)
        with running([ctx.viewer, "ICON.IMG", "--chek"], cwd, env) as process:
            err = b""
            while hint not in err:
                line = process.stderr.readline()
                if not line:
                    break
                err += line
            written.set()
            out, rest = process.communicate(timeout=PATIENCE)
            err += rest
    check(process.returncode == 0 and out == b"EGA/VGA graphics required.\n",
          f"status {process.returncode}, wrote {out!r}")
    check(hint in err, f"the hint was lost: {err!r}")
    check(b"Authorization" not in err, f"libxcb's words reached the user: {err!r}")


def chosen_env(display):
    """The viewer's environment with `display` as its X server, no Wayland compositor and the
    display left to the viewer's own choice."""
    env = viewer_env(dict(os.environ, DISPLAY=display))
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("TARVENOX_BACKEND", None)
    return env


def check_refused_alone(ctx, env, what):
    """Where an X server refuses and no compositor is named, the viewer says it has no screen
    in its own words only, and never loads SDL's display, which could only try the same server
    again."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    result = subprocess.run([ctx.viewer, "ICON.IMG"], cwd=cwd, env=env, capture_output=True,
                            timeout=30)
    check((result.returncode, result.stdout) == (0, b"EGA/VGA graphics required.\n"),
          f"{what}: status {result.returncode}, wrote {result.stdout!r}")
    others = [line for line in result.stderr.splitlines() if not line.startswith(b"tarvenox: ")]
    check(not others, f"{what}: a library wrote {result.stderr!r} on the standard error")
    # The loader's own account of what it maps, on the standard error of this run alone.
    traced = subprocess.run([ctx.viewer, "ICON.IMG"], cwd=cwd, env=dict(env, LD_DEBUG="files"),
                            capture_output=True, timeout=30)
    check(b"libSDL2" not in traced.stderr and b"tarvenox-sdl.so" not in traced.stderr,
          f"{what}: SDL's display was loaded")


def case_refused_by_server(ctx, _x):
    """A real X server that lets no client in without a cookie, and none given."""
    cookies = os.path.join(ctx.work, "server-cookies")
    # One cookie for any display (the wild family, an empty address and number), of which the
    # viewer is given nothing.
    field = lambda data: struct.pack(">H", len(data)) + data  # noqa: E731
    with open(cookies, "wb") as out:
        out.write(struct.pack(">H", 0xFFFF) + field(b"") + field(b"")
                  + field(b"MIT-MAGIC-COOKIE-1") + field(os.urandom(16)))
    with XServer(640, 480, ["-auth", cookies], connect=False) as refusing:
        env = chosen_env(refusing.display)
        env["XAUTHORITY"] = os.path.join(ctx.work, "no-such-cookies")
        check_refused_alone(ctx, env, "a refused authorization")


def case_dead_display(ctx, _x):
    """A DISPLAY that names no server at all."""
    with StalledDisplay(accepting=False) as unused:
        check_refused_alone(ctx, chosen_env(unused.display), "no server")


def case_refused_beside_wayland(ctx, x):
    """With a compositor named beside an X server that refuses, the viewer's own choice goes on
    to SDL's display on Wayland alone: the picture is shown, and nothing of the refusal (SDL's
    X11 would have asked again, and libX11 written the reason) is on the standard error."""
    global BACKEND
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    reason = "Authorization required, but no authorization protocol specified\n"
    chosen, BACKEND = BACKEND, None
    saved = x.env
    try:
        with StalledDisplay(refusal=reason) as refusing:
            x.env = dict(saved, DISPLAY=refusing.display)
            x.env.pop("TARVENOX_BACKEND", None)
            Run(ctx, x, cwd, ["ICON.IMG"], ["Escape"]).play()
    finally:
        BACKEND = chosen
        x.env = saved


def case_little_memory(ctx, x):
    """Under `ulimit -v 32768` SDL on Wayland cannot make its window: the viewer ends as a
    failed graphics start does (the graphics error line or "EGA/VGA graphics required.",
    status 0), and nothing that SDL, libEGL or Mesa's loader say reaches the standard error. (A sanitizer's run-time needs more address space
    than that to start at all: such a build checks only that it ends.)"""
    import resource

    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    # SDL's display named: the native one needs no libEGL and makes its window in that.
    env = dict(viewer_env(x.env), TARVENOX_BACKEND="sdl")
    limit = 32768 * 1024

    def little():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    with open(ctx.viewer, "rb") as program:
        sanitized = b"__asan_init" in program.read()
    result = subprocess.run([ctx.viewer, "ICON.IMG"], cwd=cwd, env=env, preexec_fn=little,
                            capture_output=True, timeout=PATIENCE)
    if sanitized:
        return
    check(result.returncode == 0, f"status {result.returncode}")
    check(result.stdout in (b"Graphics Error: Graphics not initialized (use InitGraph)\n",
                            b"EGA/VGA graphics required.\n"), f"wrote {result.stdout!r}")
    others = [line for line in result.stderr.splitlines() if not line.startswith(b"tarvenox: ")]
    check(not others, f"a library wrote {result.stderr!r} on the standard error")


def case_loaded_server(ctx, x):
    """A server that refuses the first connections as a loaded one can (EAGAIN): the viewer
    tries again and shows its picture; where no server is at all, it says so at once."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    run = Run(ctx, x, cwd, ["ICON.IMG"], ["Escape"])
    preload = os.path.join(ctx.build, "tests", "e2e", "librefuse_x_connects.so")
    # The preloaded library comes before a sanitizer's run-time library.
    command = ["env", f"LD_PRELOAD={preload}", "REFUSE_X_CONNECTS=3",
               "ASAN_OPTIONS=" + ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                        "verify_asan_link_order=0"]))]
    _status, console, _geometry = run.play(command=command)
    check(console == "", f"console {console!r}")

    with StalledDisplay(accepting=False) as unused:
        env = viewer_env(dict(os.environ, DISPLAY=unused.display))
        env.pop("WAYLAND_DISPLAY", None)
        result = subprocess.run([ctx.viewer, "ICON.IMG"], cwd=cwd, env=env, capture_output=True,
                                timeout=30)
    check((result.returncode, result.stdout) == (0, b"EGA/VGA graphics required.\n"),
          f"without a server: status {result.returncode}, wrote {result.stdout!r}")


def case_busy_type_ahead(ctx, x):
    """A key typed as soon as the window appears, while the program is still busy passing over
    thousands of files that are not pictures, is kept: the picture after them goes by it."""
    files = {f"F{i:05d}.DAT": b"no" for i in range(60000)}
    files["ZZ.IMG"] = sample("ICON.IMG")
    cwd = ctx.directory(files)
    run = Run(ctx, x, cwd, ["*.*"], ["Return"])
    check(len(run.frames()) == 1, f"{len(run.frames())} screens, want the one picture")
    run.keys = []  # the Enter goes at once, not after the picture is seen

    def enter(_window):
        x.press("Return")

    _status, console, _geometry = run.play(at_window=enter)
    check(console == "No more files.\n\n", f"console {console!r}")


def case_held_key(ctx, x):
    """Enter held down as the window opens (the one that started the program) is no press,
    not even when the window system repeats it; once let go, Enter goes on as ever."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG", "MANDEL.IMG": "MANDEL.IMG"})
    run = Run(ctx, x, cwd, ["*.img"], ["Return", "Return"])
    distinct(run.frames(), 0, 1)

    def hold_then_let_go(i, window):
        if i > 0:
            return
        time.sleep(1.5)  # past the window system's repeat delay
        run.wait_frame(0, window, timeout=0.5)
        x.key_up("Return")
        time.sleep(0.3)
        run.wait_frame(0, window, timeout=0.5)

    run.play(before_start=lambda: x.key_down("Return"), before_key=hold_then_let_go)


def check_bars(x, window, picture):
    """Everything of the window outside the picture is black."""
    geometry = x.geometry(window)
    shot = x.grab(*geometry)
    left, top, width, height = picture
    for y in range(0, shot.height, 3):
        for px in range(0, shot.width, 3):
            if left <= px < left + width and top <= y < top + height:
                continue
            check(shot.pixel(px, y) == (0, 0, 0), f"bar pixel ({px}, {y}) is {shot.pixel(px, y)}")


def case_no_shared_memory(ctx, x):
    """A server without shared memory, as over TCP or ssh -X, gets the native display all the
    same, the pixels going in the requests: the same screens, at a whole scale (640x480 at 2x)
    and not (640x350 stretched to 960 rows)."""
    case_walk_vga(ctx, x)
    case_walk_ega(ctx, x)


def case_harness_waits_for_viewable(_ctx, x):
    """The harness's own wait for a window: one found by its name but not yet mapped is not
    given to focus (it would refuse the focus, BadMatch); once mapped, it is, and takes it."""
    name = "PROBE NOT YET MAPPED"
    probe = _xlib.XCreateSimpleWindow(x.connection, x.root, 0, 0, 64, 64, 0, 0, 0)
    _xlib.XStoreName(x.connection, probe, name.encode())
    _xlib.XSync(x.connection, 0)
    try:
        check(x.find_windows(name) == [probe], "the probe is not found by its name")
        try:
            x.wait_window(name, timeout=0.5)
        except AssertionError:
            pass
        else:
            raise Failure("the wait gave a window that is not mapped")
        _xlib.XMapRaised(x.connection, probe)
        _xlib.XSync(x.connection, 0)
        check(x.wait_window(name, timeout=PATIENCE) == probe, "the mapped probe is not given")
        x.focus(probe)
    finally:
        _xlib.XDestroyWindow(x.connection, probe)
        _xlib.XSync(x.connection, 0)


def case_tcp_display(ctx, x):
    """Over TCP, as ssh -X forwards a display, the server has MIT-SHM but cannot map this
    program's memory: the native display sends the pixels in its requests, and the screens are
    the same."""
    x.env = dict(x.env, DISPLAY="127.0.0.1" + x.display)
    case_walk_vga(ctx, x)
    case_walk_ega(ctx, x)


def case_resize(ctx, x):
    """A window of another shape keeps the picture at 4:3, centred, with black bars."""
    cwd = ctx.directory({"CARD.IMG": "CARD.IMG"})
    run = Run(ctx, x, cwd, ["CARD.IMG"], ["Escape"])

    def reshape(_i, window):
        # Each inside the 1280x1024 screen, the window staying where it is (0, 32).
        for size, picture in [((1280, 990), (0, 15, 1280, 960)),
                              ((800, 480), (80, 0, 640, 480)),
                              ((640, 600), (0, 60, 640, 480))]:
            x.resize(window, *size)
            run.wait_frame(0, window, picture=picture)
            check_bars(x, window, picture)

    run.play(before_key=reshape)


def case_expose(ctx, x):
    """What another window covered is shown again when it goes."""
    cwd = ctx.directory({"CARD.IMG": "CARD.IMG", "SUNSET.IMG": "SUNSET.IMG",
                         "SUNSET.PAL": "SUNSET.PAL"})
    run = Run(ctx, x, cwd, ["*.IMG"], ["Return", "Escape"])

    def cover(i, window):
        left, top, _w, _h = x.geometry(window)
        with x.covered(left + 100, top + 50, 700, 500):
            time.sleep(0.1)
        run.wait_frame(i, window)

    run.play(before_key=cover)


def case_full_screen(ctx, x):
    """Alt+Enter fills the screen (here without a window manager) and gives the window back."""
    cwd = ctx.directory({"CARD.IMG": "CARD.IMG"})
    run = Run(ctx, x, cwd, ["CARD.IMG"], ["Escape"])

    def toggle(_i, window):
        before = x.geometry(window)
        x.keys("alt+Return")
        deadline = time.monotonic() + PATIENCE
        while x.geometry(window)[2:] != (x.width, x.height):
            check(time.monotonic() < deadline, f"not full screen: {x.geometry(window)}")
            time.sleep(0.02)
        picture = (0, (x.height - 960) // 2, 1280, 960)
        run.wait_frame(0, window, picture=picture)
        check_bars(x, window, picture)
        x.keys("alt+Return")
        deadline = time.monotonic() + PATIENCE
        while x.geometry(window) != before:
            check(time.monotonic() < deadline, f"not back to {before}: {x.geometry(window)}")
            time.sleep(0.02)
        run.wait_frame(0, window)

    run.play(before_key=toggle)


# Screen size per case: 1280x1024 fits the window twice over, 800x600 only once.
CASES = {
    "walk_vga": (case_walk_vga, (1280, 1024)),
    "walk_ega": (case_walk_ega, (1280, 1024)),
    "quit_keys": (case_quit_keys, (1280, 1024)),
    "ignored_keys": (case_ignored_keys, (1280, 1024)),
    "close_button": (case_close_button, (1280, 1024)),
    "interrupt": (case_interrupt, (1280, 1024)),
    "palette_argument": (case_palette_argument, (1280, 1024)),
    "window": (case_window, (800, 600)),
    "wayland_window": (case_wayland_window, (800, 600)),
    "huge_window": (case_huge_window, (1280, 1024)),
    "hostile_work_area": (case_hostile_work_area, (1920, 1200)),
    "large_desktop": (case_large_desktop, (8320, 6240)),
    "x_server_killed": (case_x_server_killed, (800, 600)),
    "x_client_killed": (case_x_client_killed, (800, 600)),
    "compositor_killed": (case_compositor_killed, (800, 600)),
    "unanswering_compositor": (case_unanswering_compositor, (800, 600)),
    "protocol_error": (case_protocol_error, (800, 600)),
    "unanswering_at_start": (case_unanswering_at_start, (800, 600)),
    "client_decorations": (case_client_decorations, (800, 600)),
    "scaled_output": (case_scaled_output, (2560, 2048)),
    "changed_rows_damaged": (case_changed_rows_damaged, (1280, 1024)),
    "hostile_keymap": (case_hostile_keymap, (800, 600)),
    "window_destroyed": (case_window_destroyed, (800, 600)),
    "parent_gone": (case_parent_gone, (800, 600)),
    "stopped_server": (case_stopped_server, (800, 600)),
    "grabbed_server": (case_grabbed_server, (800, 600)),
    "hangup": (case_hangup, (800, 600)),
    "output_closed": (case_output_closed, (800, 600)),
    "stalled_display": (case_stalled_display, None),
    "loaded_server": (case_loaded_server, (800, 600)),
    "refused_display": (case_refused_display, None),
    "hint_while_refused": (case_hint_while_refused, None),
    "refused_by_server": (case_refused_by_server, None),
    "dead_display": (case_dead_display, None),
    "refused_beside_wayland": (case_refused_beside_wayland, (1280, 1024)),
    "little_memory": (case_little_memory, (1280, 1024)),
    "busy_type_ahead": (case_busy_type_ahead, (1280, 1024)),
    "held_key": (case_held_key, (1280, 1024)),
    "resize": (case_resize, (1280, 1024)),
    "expose": (case_expose, (1280, 1024)),
    "full_screen": (case_full_screen, (1280, 1024)),
    "list_and_back": (case_list_and_back, (1280, 1024)),
    "linux_keys": (case_linux_keys, (1280, 1024)),
    "no_shared_memory": (case_no_shared_memory, (1280, 1024), ["-extension", "MIT-SHM"]),
    "tcp_display": (case_tcp_display, (1280, 1024), ["-listen", "tcp"]),
    "harness_waits_for_viewable": (case_harness_waits_for_viewable, (800, 600)),
}


def make_screenshots(ctx, out):
    """The README's pictures: real runs on the samples, each checked like a test. The VGA
    screens at 1x; the EGA screen at 2x (1280x960), because its 350 rows stretched to 4:3 at 1x
    (480 rows) leave some rows no window row of their own, only rows blended with a neighbour,
    and from 2x on every row has one."""
    shots = [
        ("card.png", ["CARD.IMG"], (800, 600)),
        ("sunset.png", ["SUNSET.IMG"], (800, 600)),
        ("mandel.png", ["MANDEL.IMG"], (800, 600)),
        ("tower.png", ["TOWER.IMG"], (800, 600)),
        ("rings-ega.png", ["RINGS.IMG", "/e"], (1280, 1024)),
    ]
    os.makedirs(out, exist_ok=True)
    for name, args, screen in shots:
        with XServer(*screen) as x:
            run = Run(ctx, x, SAMPLES, args, ["Escape"])

            def keep(_i, window, name=name):
                shot = x.grab(*x.geometry(window))
                ppm = os.path.join(ctx.work, name + ".ppm")
                shot.write_ppm(ppm)
                subprocess.run(["convert", ppm, os.path.join(out, name)], check=True)

            run.play(before_key=keep)
            print(f"wrote {os.path.join(out, name)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"))
    parser.add_argument("--backend", choices=["sdl", "x11", "wayland"],
                        help="the display the viewer is told to use (TARVENOX_BACKEND)")
    parser.add_argument("--wayland", action="store_true",
                        help="on a headless Wayland compositor (sway) instead of Xvfb; "
                             "status 77 when it cannot start")
    parser.add_argument("cases", nargs="+")
    options = parser.parse_args()
    global BACKEND, WAYLAND
    BACKEND = options.backend
    WAYLAND = options.wayland
    screen_server = SwaySession if options.wayland else XServer
    os.makedirs(options.work, exist_ok=True)
    failed = 0
    for case in options.cases:
        ctx = Context(os.path.abspath(options.build), os.path.abspath(options.work), case)
        start = time.monotonic()
        try:
            if case == "screenshots":
                make_screenshots(ctx, options.out)
            else:
                test, screen, *arguments = CASES[case]
                if screen is None:
                    test(ctx, None)
                else:
                    with screen_server(*screen, *arguments) as x:
                        test(ctx, x)
            print(f"{case}: ok ({time.monotonic() - start:.1f} s)")
            for path in ctx.made:
                shutil.rmtree(path, ignore_errors=True)
        except Failure as failure:
            failed += 1
            print(f"{case}: FAILED: {failure}")
        except CannotStart as reason:
            print(f"{case}: skipped, no Wayland compositor to run in: {reason}")
            return 77
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
