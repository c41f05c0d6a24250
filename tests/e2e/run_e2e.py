#!/usr/bin/env python3
"""End-to-end tests: the real viewer in a real window on a private Xvfb, driven by xdotool keys.

Every screen is judged whole: the window is read back at the centre of each emulated pixel and
compared with the frame the headless display shows for the same arguments and keys
(render_frames). A mismatch leaves actual.ppm and expected.ppm in the work directory.

  run_e2e.py --build <build dir> --work <scratch dir> <case>...
  run_e2e.py --build <build dir> --work <scratch dir> screenshots --out docs
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xserver import XServer, running  # noqa: E402

TITLE = "TARVENOX"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLES = os.path.join(ROOT, "samples")

# xdotool's name of each key, and render_frames' name of the BIOS key it gives.
KEYS = {
    "Return": "enter", "Next": "pgdn", "shift+q": "q", "Escape": "esc", "alt+x": "altx",
    "F10": "f10", "minus": "minus", "shift+d": "d", "a": "a", "shift+a": "a",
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

    def frames(self):
        return self.expected["frames"]

    def wait_frame(self, index, window, timeout=5.0):
        """Waits until the window shows expected frame `index`, pixel for pixel."""
        width, height, want = self.expected["frames"][index]
        deadline = time.monotonic() + timeout
        while True:
            geometry = self.x.geometry(window)
            shot = self.x.grab(*geometry)
            got = shot.sample(width, height)
            if got == want:
                return shot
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

    def play(self, before_key=None, ending=None, before_start=None, at_window=None):
        """Runs the viewer (after `before_start`, if given), lets `at_window` act as soon as
        the window appears, checks every expected frame and sends the keys, then lets `ending`
        act on the window if given; returns the status, the console text and the window's
        geometry."""
        frames = self.expected["frames"]
        if before_start:
            before_start()
        with running([self.ctx.viewer, *self.args], self.cwd, viewer_env(self.x.env)) as process:
            window = self.x.wait_window(TITLE, process)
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
                ending(window)
            try:
                out, err = process.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                raise Failure(f"the viewer still runs after the keys {self.keys}")
            status = process.returncode
        check(not self.x.find_windows(TITLE), "the window is still there after the program ended")
        check(status == self.expected["status"] == 0,
              f"status {status}, the headless run gave {self.expected['status']}; the "
              f"viewer's error output ends with:\n{err.decode(errors='replace')[-3000:]}")
        console = out.decode()
        check(console == self.expected["console"],
              f"console {console!r}, the headless run wrote {self.expected['console']!r}")
        return status, console, geometry


def viewer_env(env):
    """The X server's environment, with the leak checker (in a sanitizer build) told to pass
    over what system libraries keep until the end."""
    env = dict(env)
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join(
        filter(None, [env.get("LSAN_OPTIONS"), f"suppressions={suppressions}"]))
    return env


class Context:
    def __init__(self, build, work, case):
        self.viewer = os.path.join(build, "viewer", "tarvenox")
        self.renderer = os.path.join(build, "tools", "render_frames")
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
        shutil.rmtree(out)
        return {"frames": frames, "console": console, "status": status}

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


def expand(v):
    return (v << 2) | (v >> 4)


def ega_colour(value):
    """An EGA colour value rgbRGB as 8-bit RGB."""
    def level(high, low):
        return expand(((value >> high) & 1) * 42 + ((value >> low) & 1) * 21)
    return (level(2, 5), level(1, 4), level(0, 3))


DEFAULT_PALETTE = [0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63]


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
    vga = sample("MANDEL.PAL")
    own = [tuple(expand(vga[3 * i + c]) for c in range(3)) for i in range(16)]
    default = [ega_colour(v) for v in DEFAULT_PALETTE]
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
    ega = sample("RINGS.PAL")
    registers = list(DEFAULT_PALETTE)
    for i in range(min(ega[0], 16)):
        if ega[1 + i] < 128:
            registers[i] = ega[1 + i] & 63
    own = [ega_colour(v) for v in registers]
    default = [ega_colour(v) for v in DEFAULT_PALETTE]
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
    run.play(ending=x.send_close)


def case_palette_argument(ctx, x):
    cwd = ctx.directory({"MANDEL.IMG": "MANDEL.IMG", "MANDEL.PAL": "MANDEL.PAL",
                         "RINGS.IMG": "RINGS.IMG", "GREY.PAL": "GREY.PAL"})
    run = Run(ctx, x, cwd, ["*.IMG", "grey"], ["Return", "Return"])
    # The named palette, not MANDEL.PAL: every colour of the first screen is a grey.
    _w, _h, first = run.frames()[0]
    check(all(first[i] == first[i + 1] == first[i + 2] for i in range(0, len(first), 3)),
          "the first picture is not in the grey palette")
    run.play()


def case_window(ctx, x):
    """At 1x on a small desktop: the title and the documented size."""
    cwd = ctx.directory({"ICON.IMG": "ICON.IMG"})
    run = Run(ctx, x, cwd, ["ICON.IMG"], ["Escape"])
    seen = {}

    def look(_i, window):
        seen["name"] = x.window_name(window)
        seen["geometry"] = x.geometry(window)

    run.play(before_key=look)
    check(seen["name"] == TITLE, f"title {seen['name']!r}")
    check(seen["geometry"][2:] == (640, 480), f"window {seen['geometry']}, want 640x480")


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


# Screen size per case: 1280x1024 fits the window twice over, 800x600 only once.
CASES = {
    "walk_vga": (case_walk_vga, (1280, 1024)),
    "walk_ega": (case_walk_ega, (1280, 1024)),
    "quit_keys": (case_quit_keys, (1280, 1024)),
    "ignored_keys": (case_ignored_keys, (1280, 1024)),
    "close_button": (case_close_button, (1280, 1024)),
    "palette_argument": (case_palette_argument, (1280, 1024)),
    "window": (case_window, (800, 600)),
    "busy_type_ahead": (case_busy_type_ahead, (1280, 1024)),
    "held_key": (case_held_key, (1280, 1024)),
}


def make_screenshots(ctx, out):
    """The README's pictures: real runs on the samples at 1x, each checked like a test."""
    shots = [
        ("card.png", ["CARD.IMG"]),
        ("sunset.png", ["SUNSET.IMG"]),
        ("mandel.png", ["MANDEL.IMG"]),
        ("tower.png", ["TOWER.IMG"]),
        ("rings-ega.png", ["RINGS.IMG", "/e"]),
    ]
    os.makedirs(out, exist_ok=True)
    with XServer(800, 600) as x:
        for name, args in shots:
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
    parser.add_argument("cases", nargs="+")
    options = parser.parse_args()
    os.makedirs(options.work, exist_ok=True)
    failed = 0
    for case in options.cases:
        ctx = Context(os.path.abspath(options.build), os.path.abspath(options.work), case)
        start = time.monotonic()
        try:
            if case == "screenshots":
                make_screenshots(ctx, options.out)
            else:
                test, screen = CASES[case]
                with XServer(*screen) as x:
                    test(ctx, x)
            print(f"{case}: ok ({time.monotonic() - start:.1f} s)")
            for path in ctx.made:
                shutil.rmtree(path, ignore_errors=True)
        except Failure as failure:
            failed += 1
            print(f"{case}: FAILED: {failure}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
