#!/usr/bin/env python3
"""The viewer in a terminal with no window system (a pseudo-terminal this script holds the
other end of, or xterm and kitty on a virtual X server): what it draws, what it asks the
terminal, the keys typed at it, and the terminal as it is left."""
import argparse
import fcntl
import os
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time

ENTER = b"\x1b[?1049h\x1b[?25l"
LEAVE = b"\x1b[?25h\x1b[?1049l"
# A hang guard only: every wait below ends on what the terminal received.
GUARD_SECONDS = 60
# What a terminal that takes sixel images of up to 2000x2000 answers after its attributes.
GRAPHICS_2000 = b"\x1b[?2;0;2000;2000S\x1b[?62;4c"


def viewer(build):
    return os.path.join(build, "program", "tarvenox")


def windowless_env():
    """This environment with no window system named and no display chosen."""
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TARVENOX_BACKEND",
                         "TARVENOX_TERMINAL_PIXELS")}


class Run:
    def __init__(self, build, samples, environment, pictures, stdin=None,
                 size=(49, 128, 1280, 980), memory=None):
        self.master, self.slave = os.openpty()
        # 128x49 cells of 10x20 pixels: the screen fits at 2x.
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", *size))
        self.modes = termios.tcgetattr(self.slave)
        env = windowless_env()
        env["TERM"] = "xterm-256color"
        env.update(environment)
        slave = self.slave

        def own_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            if memory is not None:
                resource.setrlimit(resource.RLIMIT_AS, (memory, memory))

        self.process = subprocess.Popen(
            [viewer(build)] + [os.path.join(samples, p) for p in pictures],
            stdin=slave if stdin is None else stdin, stdout=slave, stderr=slave, env=env, preexec_fn=own_terminal)
        # A bytearray, looked through only where it grew: a kitty page is megabytes.
        self.output = bytearray()

    def read_until(self, wanted, times=1):
        deadline = time.monotonic() + GUARD_SECONDS
        found, at = 0, 0
        while True:
            while found < times and (hit := self.output.find(wanted, at)) >= 0:
                found, at = found + 1, hit + len(wanted)
            if found >= times:
                return
            at = max(at, len(self.output) - len(wanted) + 1)
            if time.monotonic() > deadline:
                raise AssertionError(f"never received {wanted!r}; got {self.output[-400:]!r}")
            ready, _, _ = select.select([self.master], [], [], 1)
            if ready:
                try:
                    self.output += os.read(self.master, 1 << 16)
                except OSError:
                    raise AssertionError(f"terminal closed before {wanted!r}")

    def type(self, keys):
        os.write(self.master, keys)

    def answer(self, answer=GRAPHICS_2000):
        """Answers the viewer's questions, as a terminal does, once the last is out."""
        self.read_until(b"\x1b[c")
        self.type(answer)

    def finish(self):
        """The status; the output read to the end."""
        deadline = time.monotonic() + GUARD_SECONDS
        while self.process.poll() is None or select.select([self.master], [], [], 0)[0]:
            if time.monotonic() > deadline:
                self.process.kill()
                raise AssertionError("the viewer did not end")
            if select.select([self.master], [], [], 0.2)[0]:
                try:
                    chunk = os.read(self.master, 1 << 16)
                except OSError:
                    chunk = b""
                if not chunk and self.process.poll() is not None:
                    break
                self.output += chunk
        return self.process.wait()

    def expect_given_back(self, typed_after=b""):
        """`typed_after`: keys typed that may have come after the program ended, which the
        terminal, its modes given back, echoes as it would at a prompt."""
        check(termios.tcgetattr(self.slave) == self.modes, "the terminal's modes are as before")
        output = bytes(self.output)
        if typed_after and output.endswith(typed_after):
            output = output[:-len(typed_after)]
        check(output.rstrip(b"\x1b[0m").endswith(LEAVE) or output.endswith(LEAVE),
              f"the screen and cursor given back last: {self.output[-80:]!r}")


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def keys_page_and_quit(args):
    run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"},
              ["RINGS.IMG", "TOWER.IMG", "CARD.IMG"])
    run.read_until(b"TARVENOX - RINGS.IMG")
    # Text cells in 24-bit colour, the picture's and its panel's.
    run.read_until(b"\x1b[38;2;")
    run.type(b"\x1b[6~")  # PgDn
    run.read_until(b"TARVENOX - TOWER.IMG")
    run.type(b"\r")  # Enter
    run.read_until(b"TARVENOX - CARD.IMG")
    run.type(b"\x1b")  # Esc alone: told from a sequence by the wait
    status = run.finish()
    check(status == 0, f"status {status}")
    check(run.output.startswith(ENTER), "the alternate screen taken first")
    run.expect_given_back()


def linux_keys(args):
    """Space and Right go on, Left goes back, q quits, as a terminal sends them."""
    run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"},
              ["RINGS.IMG", "TOWER.IMG", "CARD.IMG"])
    run.read_until(b"TARVENOX - RINGS.IMG")
    run.type(b" ")
    run.read_until(b"TARVENOX - TOWER.IMG")
    run.type(b"\x1b[D")  # Left
    run.read_until(b"TARVENOX - RINGS.IMG", times=2)
    run.type(b"\x1b[C")  # Right
    run.read_until(b"TARVENOX - TOWER.IMG", times=2)
    run.type(b"q")
    status = run.finish()
    check(status == 0, f"status {status}")
    check(b"CARD.IMG" not in run.output, "q went on instead of quitting")
    run.expect_given_back()


def keys_from_the_terminal_itself(args):
    # Standard input elsewhere (as under xargs): the keys come from the controlling terminal.
    run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"},
              ["RINGS.IMG", "TOWER.IMG"], stdin=subprocess.DEVNULL)
    run.read_until(b"TARVENOX - RINGS.IMG")
    run.type(b"\r")
    run.read_until(b"TARVENOX - TOWER.IMG")
    run.type(b"\x1b")
    check(run.finish() == 0, "status 0")
    run.expect_given_back()


def unchanged_screen_not_sent(args):
    run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"},
              ["RINGS.IMG", "TOWER.IMG"])
    run.read_until(b"TARVENOX - RINGS.IMG")
    run.read_until(b"\x1b[38;2;")
    # An ignored key: the same screen at the next wait, which is not sent again.
    run.type(b"z")
    run.type(b"\r")
    run.read_until(b"TARVENOX - TOWER.IMG")
    run.type(b"\x1b")
    check(run.finish() == 0, "status 0")
    first = run.output.split(b"TARVENOX - TOWER.IMG")[0]
    # 2x in 128x48 cells of 10x20: 48 rows, each placed once.
    rows = [first.count(b"\x1b[%d;1H" % row) for row in range(1, 49)]
    check(rows == [1] * 48, f"each row of the first screen sent once: {rows}")


def changed_rows_sent_in_pixels(args):
    """One picture under three names: a page changes only the panel's file name (text row 20 of
    30, pixel rows 304-319 of 480; at 2x in cells of 20 pixels, 608-639), and only a band of
    cell rows around it is sent, placed at its row. In kitty each band is an image with an id
    of its own; the band a later one covers is deleted, and every image on the way out."""
    names = ["A1.IMG", "A2.IMG", "A3.IMG"]
    os.makedirs(args.work, exist_ok=True)
    for name in names:
        shutil.copy(os.path.join(args.samples, "MANDEL.IMG"), os.path.join(args.work, name))
    images = {"sixel": rb'\x1b\[(\d+);1H\x1bP[0-9;]*q"1;1;\d+;(\d+)()',
              "kitty": rb"\x1b\[(\d+);1H\x1b_Ga=T,[^;\x1b]*?v=(\d+)[^;\x1b]*?r=\d+()"}
    for mode, image in images.items():
        run = Run(args.build, args.work,
                  {"TARVENOX_BACKEND": "terminal", "TARVENOX_TERMINAL_PIXELS": mode}, names)
        if mode == "sixel":
            run.answer()
        for shown, following in zip(names, names[1:]):
            run.read_until(b"TARVENOX - " + shown.encode())
            run.type(b"\r")
            run.read_until(b"TARVENOX - " + following.encode())
        run.type(b"\x1b")
        check(run.finish() == 0, f"{mode}: status 0")
        run.expect_given_back()
        pages = bytes(run.output).split(b"TARVENOX - A")
        for number, page in enumerate(pages[2:], 2):
            placed = [(int(row), int(height)) for row, height, _ in re.findall(image, page)]
            check(len(placed) == 1, f"{mode} page {number}: one image, not {placed}")
            top = (placed[0][0] - 1) * 20
            check(top <= 608 and top + placed[0][1] >= 640 and placed[0][1] <= 240,
                  f"{mode} page {number}: a band at the name, not {placed}")
        if mode == "kitty":
            ids = re.findall(rb"\x1b_Ga=T,i=(\d+),", bytes(run.output))
            check(len(set(ids)) == len(ids) == 3, f"an id for each image: {ids}")
            deleted = re.findall(rb"\x1b_Ga=d,d=I,i=(\d+),", pages[3])
            check(deleted[0] == ids[1], f"the band covered deleted first: {deleted}")
            check(sorted(deleted) == sorted(ids), f"every image deleted by the end: {deleted}")


def changed_rows_sent_in_text(args):
    """The same page change in text cells: only the cell rows around the panel's file name
    (rows 31 and 32 of 48, counted from 1) are placed and sent again."""
    names = ["A1.IMG", "A2.IMG"]
    os.makedirs(args.work, exist_ok=True)
    for name in names:
        shutil.copy(os.path.join(args.samples, "MANDEL.IMG"), os.path.join(args.work, name))
    run = Run(args.build, args.work,
              {"TARVENOX_BACKEND": "terminal", "TARVENOX_TERMINAL_PIXELS": "symbols"}, names)
    run.read_until(b"TARVENOX - A1.IMG")
    run.read_until(b"\x1b[38;2;")
    run.type(b"\r")
    run.read_until(b"TARVENOX - A2.IMG")
    run.type(b"\x1b")
    check(run.finish() == 0, "status 0")
    run.expect_given_back()
    second = bytes(run.output).split(b"TARVENOX - A2.IMG")[1]
    placed = {int(row) for row in re.findall(rb"\x1b\[(\d+);1H", second)}
    check(placed and placed <= {31, 32}, f"only the rows at the name sent: {sorted(placed)}")


def size_asked_when_not_known(args):
    """A terminal whose size in pixels the kernel does not know (0x0, as over some ssh links) is
    asked; 160x61 cells of 8x16 hold 640x480 at 2x exactly, drawn from the first cell. Keys typed
    during the question are not lost; a terminal that answers nothing, or garbage, still gets a
    picture, and an answer that comes late redraws it."""
    sixel_at_first_cell = b'\x1b[1;1H\x1bP0;1;0q"1;1;1280;960'
    cases = [
        ("answers", b"\r\x1b[4;976;1280t" + GRAPHICS_2000, None),
        ("silent", None, None),
        ("garbled, then late", b"\x1b[4;;t\r" + GRAPHICS_2000, b"\x1b[6;16;8t"),
    ]
    for name, answer, late in cases:
        run = Run(args.build, args.samples,
                  {"TARVENOX_BACKEND": "terminal", "TARVENOX_TERMINAL_PIXELS": "sixel"},
                  ["RINGS.IMG", "TOWER.IMG"], size=(61, 160, 0, 0))
        run.read_until(b"\x1b[16t")
        if answer is not None:
            run.type(answer)
        run.read_until(b"\x1bP")
        if answer is None:
            run.type(b"\r")
        run.read_until(b"TARVENOX - TOWER.IMG")
        run.read_until(b"\x1bP", times=2)
        if late is None:
            check((sixel_at_first_cell in run.output) == (name == "answers"),
                  f"{name}: the first cell only when answered")
        else:
            check(sixel_at_first_cell not in run.output, f"{name}: a guess before the answer")
            run.type(late)
            run.read_until(sixel_at_first_cell)
        run.type(b"\x1b")
        check(run.finish() == 0, f"{name}: status 0")
        run.expect_given_back()
        check(run.output.count(b"\x1b[14t") == 1, f"{name}: asked once")


def resize_redraws(args):
    run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"}, ["RINGS.IMG"])
    run.read_until(b"TARVENOX - RINGS.IMG")
    run.read_until(b"\x1b[38;2;")
    # Smaller: the kernel tells the viewer by SIGWINCH; the screen is cleared and drawn again,
    # now 64 columns wide in the middle of 80 (a row of cells starts at column 9).
    fcntl.ioctl(run.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 800, 480))
    run.read_until(b"\x1b[2J", times=2)
    run.read_until(b"\x1b[24;9H")
    check(b"\x1b[24;9H" not in run.output.split(b"\x1b[2J")[1], "the first drawing is full width")
    run.type(b"\x1b")
    check(run.finish() == 0, "status 0")
    run.expect_given_back()


def sixel_drawing(args):
    run = Run(args.build, args.samples,
              {"TARVENOX_BACKEND": "terminal", "TARVENOX_TERMINAL_PIXELS": "sixel"}, ["RINGS.IMG"])
    run.read_until(b"\x1bP")  # the sixel image's start
    run.read_until(b"\x1b\\")  # and its end
    run.type(b"\x1b")
    check(run.finish() == 0, "status 0")
    run.expect_given_back()


def chosen_without_window(args):
    run = Run(args.build, args.samples, {}, ["RINGS.IMG"])
    run.read_until(b"TARVENOX - RINGS.IMG")
    run.type(b"\x1b")
    check(run.finish() == 0, "status 0")
    run.expect_given_back()


def not_a_terminal(args):
    done = subprocess.run([viewer(args.build), os.path.join(args.samples, "RINGS.IMG")],
                          stdin=subprocess.DEVNULL, capture_output=True, env=windowless_env(),
                          timeout=GUARD_SECONDS)
    check(b"EGA/VGA graphics required." in done.stdout, f"got {done.stdout!r}")
    check(b"\x1b[" not in done.stdout, "no terminal sequences into a pipe")


def signals_give_back(args):
    for sent in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"}, ["RINGS.IMG"])
        run.read_until(b"TARVENOX - RINGS.IMG")
        run.read_until(b"\x1b[38;2;")
        run.process.send_signal(sent)
        run.finish()
        run.expect_given_back()
    # SIGABRT, as a library that aborts raises it: the process ends by it, the terminal given
    # back first.
    run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"}, ["RINGS.IMG"])
    run.read_until(b"\x1b[38;2;")
    run.process.send_signal(signal.SIGABRT)
    check(run.finish() == -signal.SIGABRT, "ended by SIGABRT")
    run.expect_given_back()
    # Ctrl+C typed: a break from the keyboard.
    run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"}, ["RINGS.IMG"])
    run.read_until(b"\x1b[38;2;")
    run.type(b"\x03")
    run.finish()
    run.expect_given_back()


def stalled_terminal_given_back(args):
    """A terminal that takes no more (a stalled ssh link): the viewer, stuck writing a frame,
    cannot answer SIGTERM and ends at once; even so the terminal is given back."""
    run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"}, ["RINGS.IMG"])
    # Far more than the pseudo-terminal buffers: 3x, 192x72 cells, and none of it read.
    fcntl.ioctl(run.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 73, 192, 1920, 1460))
    deadline = time.monotonic() + GUARD_SECONDS
    while termios.tcgetattr(run.slave)[3] & termios.ICANON:
        check(time.monotonic() < deadline and run.process.poll() is None, "raw mode never came")
        time.sleep(0.01)
    run.process.send_signal(signal.SIGTERM)
    # Nothing read until it has ended: reading would let the stuck write go on. (Its status is
    # 0 either way, the exit routine being in place.)
    try:
        run.process.wait(timeout=GUARD_SECONDS)
    except subprocess.TimeoutExpired:
        run.process.kill()
        raise AssertionError("the viewer did not end at once")
    run.finish()
    run.expect_given_back()


def wait_raw(run):
    """Until the viewer has put the terminal in raw mode (its screen is open)."""
    deadline = time.monotonic() + GUARD_SECONDS
    while termios.tcgetattr(run.slave)[3] & termios.ICANON:
        check(time.monotonic() < deadline and run.process.poll() is None, "raw mode never came")
        time.sleep(0.01)


def stalled_terminal_keys_end(args):
    """A terminal that takes no more, and Esc or Ctrl+C typed at it (keys still come through a
    stalled ssh link's other way, or a paused tmux pane's): the viewer reads them while it
    waits to write, abandons the frame and ends, nothing read meanwhile."""
    for key in (b"\x1b", b"\x03"):
        run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"}, ["RINGS.IMG"],
                  size=(73, 192, 1920, 1460))
        wait_raw(run)
        run.type(key)
        try:
            status = run.process.wait(timeout=GUARD_SECONDS)
        except subprocess.TimeoutExpired:
            run.process.kill()
            raise AssertionError(f"{key!r}: the viewer did not end while its terminal was stalled")
        run.finish()
        check(key != b"\x1b" or status == 0, f"Esc: status {status}")
        run.expect_given_back()


def sizes_bounded(args):
    """Sizes no terminal has, from the kernel or in an answer: the picture drawn within the
    largest image the terminal takes (1000x1000 where it does not say, never past 8192 a side),
    Esc ends it at once, the terminal given back."""
    big = b"\x1b[?2;0;99999999;99999999S\x1b[?62;4c"
    cases = [
        ("65535x65535 cells", (65535, 65535, 0, 0), b"\x1b[?62;4c", 1000),
        ("a text area of 99999999", (49, 128, 0, 0), b"\x1b[4;99999999;99999999t" + big, 8192),
        ("cells of 65535 pixels", (48, 160, 0, 0), b"\x1b[6;65535;65535t" + big, 8192),
    ]
    for name, size, answer, largest in cases:
        run = Run(args.build, args.samples,
                  {"TARVENOX_BACKEND": "terminal", "TARVENOX_TERMINAL_PIXELS": "sixel"},
                  ["RINGS.IMG"], size=size)
        run.answer(answer)
        run.read_until(b"\x1bP")
        run.read_until(b"\x1b\\")
        run.type(b"\x1b")
        check(run.finish() == 0, f"{name}: status 0")
        run.expect_given_back()
        rasters = [(int(w), int(h)) for w, h in re.findall(rb'"1;1;(\d+);(\d+)', run.output)]
        check(rasters and all(0 < w <= largest and 0 < h <= largest for w, h in rasters),
              f"{name}: images within {largest}: {rasters}")
    # Text cells in the most cells the kernel can say.
    run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"}, ["RINGS.IMG"],
              size=(65535, 65535, 0, 0))
    run.read_until(b"\x1b[38;2;")
    run.type(b"\x1b")
    check(run.finish() == 0, "text cells: status 0")
    run.expect_given_back()


def little_memory_given_back(args):
    """Under `ulimit -v 16384` a page's drawing may find no memory: the library that would
    abort on it is not called, the run ends through its exit routine (status 0, as every end
    with the routine in place), the terminal is given back, and nothing of the library's is
    said. (A sanitizer's run-time needs more address space than that to start at all.)"""
    with open(viewer(args.build), "rb") as program:
        if b"__asan_init" in program.read():
            print("skipped: a sanitizer build cannot start in 16 MiB")
            sys.exit(77)
    for mode in ("symbols", "sixel", "kitty"):
        run = Run(args.build, args.samples,
                  {"TARVENOX_BACKEND": "terminal", "TARVENOX_TERMINAL_PIXELS": mode},
                  ["RINGS.IMG"], memory=16384 * 1024)
        run.read_until(b"TARVENOX - RINGS.IMG")
        # Where the page fitted after all, Esc ends the viewer.
        run.type(b"\x1b")
        status = run.finish()
        check(status == 0, f"{mode}: status {status}")
        check(b"GLib" not in run.output and b"alloc" not in run.output,
              f"{mode}: a library's words: {run.output[-200:]!r}")
        # The run may have ended through its exit routine before the Esc came.
        run.expect_given_back(typed_after=b"^[")


def iterm2_png(args):
    """iTerm2's inline images: each page one indexed PNG of the whole picture, 1280x960 over
    its 128x48 cells, the size said being the file's."""
    import base64
    import zlib
    run = Run(args.build, args.samples,
              {"TARVENOX_BACKEND": "terminal", "TARVENOX_TERMINAL_PIXELS": "iterm2"},
              ["RINGS.IMG", "TOWER.IMG"])
    run.read_until(b"TARVENOX - RINGS.IMG")
    run.type(b"\r")
    run.read_until(b"TARVENOX - TOWER.IMG")
    # Every title and image ends in BEL: three titles, then the second page's image.
    run.read_until(b"\x07", times=5)
    run.type(b"\x1b")
    check(run.finish() == 0, "status 0")
    run.expect_given_back()
    images = re.findall(rb"\x1b\]1337;File=inline=1;size=(\d+);width=(\d+);height=(\d+);"
                        rb"preserveAspectRatio=0:([A-Za-z0-9+/=]*)\x07", bytes(run.output))
    check(len(images) == 2, f"an image a page, not {len(images)}")
    for size, width, height, data in images:
        png = base64.b64decode(data)
        check(len(png) == int(size), f"size {size} said, {len(png)} sent")
        check(png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR", "a PNG")
        check(struct.unpack(">II", png[16:24]) == (1280, 960), "1280x960")
        check(png[25] == 3, "indexed")
        check((int(width), int(height)) == (128, 48), f"over {width}x{height} cells")
        chunk = png.index(b"IDAT")
        length = struct.unpack(">I", png[chunk - 4:chunk])[0]
        zlib.decompress(png[chunk + 4:chunk + 4 + length])


def sixel_found_by_asking(args):
    """TERM=xterm, as ssh passes it from any xterm: the device attributes decide. 4 among them
    is sixel graphics; without it, text cells."""
    cases = [("xterm -ti vt340", b"\x1b[?63;1;2;4;6;9;15;16;22;28c", b"\x1bP0;1;0q"),
             ("a vt220", b"\x1b[?62;1;6c", b"\x1b[38;2;")]
    for name, answer, drawn in cases:
        run = Run(args.build, args.samples, {"TERM": "xterm"}, ["RINGS.IMG"])
        run.answer(answer)
        run.read_until(drawn)
        run.type(b"\x1b")
        check(run.finish() == 0, f"{name}: status 0")
        run.expect_given_back()


def terminal_closed(args):
    run = Run(args.build, args.samples, {"TARVENOX_BACKEND": "terminal"}, ["RINGS.IMG"])
    run.read_until(b"\x1b[38;2;")
    os.close(run.master)
    try:
        run.process.wait(timeout=GUARD_SECONDS)
    except subprocess.TimeoutExpired:
        run.process.kill()
        raise AssertionError("the viewer went on with its terminal gone")


def read_ppm(data):
    magic, size, _depth, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    return width, height, pixels


def expected_screen(args, picture):
    """The headless screen of a picture, as (width, height, rgb)."""
    png = os.path.join(args.work, os.path.basename(picture) + ".png")
    subprocess.run([os.path.join(args.build, "companions", "convert", "tarvenox-convert"), picture,
                    png, "--screen", "--force"], check=True, timeout=GUARD_SECONDS)
    return read_ppm(subprocess.run(["convert", png, "-depth", "8", "ppm:-"], check=True,
                                   capture_output=True, timeout=GUARD_SECONDS).stdout)


def wait_for_screen(x, left, top, screen, scale, where):
    """Until the window at (left, top) shows the screen at a whole scale: each of its 16 colours
    one colour of the terminal's, within `tolerance` (sixel gives colours in percent)."""
    width, height, expected = screen
    deadline = time.monotonic() + GUARD_SECONDS
    while True:
        shot = x.grab(left, top, width * scale, height * scale).sample(width, height)
        mapping, wrong = {}, None
        for i in range(0, len(expected), 3):
            want, got = expected[i:i + 3], shot[i:i + 3]
            if mapping.setdefault(want, got) != got or \
                    max(abs(a - b) for a, b in zip(want, got)) > 8:
                wrong = (i // 3 % width, i // 3 // width, tuple(want), tuple(got))
                break
        if wrong is None and len(set(mapping.values())) == len(mapping):
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"{where}: the window is not the screen: at {wrong}")
        time.sleep(0.1)


def pictures_in_work(args, names):
    """The samples under the names given (NAME=SAMPLE) in the work directory."""
    os.makedirs(args.work, exist_ok=True)
    paths = []
    for name in names:
        own, _, sample = name.partition("=")
        path = os.path.join(args.work, own)
        shutil.copy(os.path.join(args.samples, sample or own), path)
        if not sample and os.path.exists(os.path.join(args.samples, own[:-4] + ".PAL")):
            shutil.copy(os.path.join(args.samples, own[:-4] + ".PAL"), path[:-4] + ".PAL")
        paths.append(path)
    return paths


def skip_without(*programs):
    missing = [p for p in programs if not shutil.which(p)]
    if missing:
        print(f"skipped: {' '.join(missing)} missing")
        sys.exit(77)


def page_through(x, command, env, pictures, check_page):
    """A terminal started on the server `x`, its viewer paged through `pictures`: each page
    checked once its title shows, then Enter (Esc after the last); until the terminal ends."""
    term = subprocess.Popen(command, env=env)
    try:
        for number, picture in enumerate(pictures):
            title = "TARVENOX - " + os.path.basename(picture)
            window = x.wait_window(title, term, timeout=GUARD_SECONDS)
            left, top, _, _ = x.geometry(window)
            check_page(left, top, number, title)
            x.focus(window)
            x.keys("Return" if number < len(pictures) - 1 else "Escape")
        term.wait(timeout=GUARD_SECONDS)
    finally:
        if term.poll() is None:
            term.kill()


def terminal_matches_screen(args, command, env, geometry, scale, prelude="", at=(0, 0)):
    """A terminal on a virtual X server running the viewer over three pages: a picture, a new
    one, and the same one under another name (only the panel's name changes, sent as a band).
    Its window, read back, is the headless screen each time at a whole scale; Esc quits, and
    the terminal's modes are as they were."""
    skip_without(command[0], "Xvfb", "xdotool", "convert")
    import xserver
    pictures = pictures_in_work(args, ["TOWER.IMG", "A1.IMG=MANDEL.IMG", "A2.IMG=MANDEL.IMG"])
    screens = [expected_screen(args, p) for p in pictures]
    status_file = os.path.join(args.work, "status")
    modes_file = os.path.join(args.work, "modes")
    for old in (status_file, modes_file):
        if os.path.exists(old):
            os.remove(old)
    script = (f"stty -g > {modes_file}; {prelude}{viewer(args.build)} {' '.join(pictures)}; "
              f"echo $? > {status_file}; stty -g >> {modes_file}")
    with xserver.XServer(*geometry[:2], *geometry[2:]) as x:
        def matches(left, top, number, title):
            wait_for_screen(x, left + at[0], top + at[1], screens[number], scale, title)
        page_through(x, command + ["sh", "-c", script], dict(x.env, **env), pictures, matches)
    with open(status_file) as f:
        check(f.read().strip() == "0", "status 0")
    with open(modes_file) as f:
        before, after = f.read().split()
    check(before == after, "the terminal's modes as before")


XTERM_SIXEL = ["xterm", "-ti", "vt340", "-fn", "fixed", "-geometry", "107x38+0+0", "-b", "0",
               "-bw", "0", "-xrm", "XTerm*maxGraphicSize: 2000x2000",
               "-xrm", "XTerm*numColorRegisters: 256", "-e"]


def xterm_sixel_matches_screen(args):
    """xterm speaking sixel: 16 colours fit its registers, so the pixels match in place."""
    # The 6x13 font: 107x37 cells hold 640x480 at 1x, with the row the picture keeps free.
    terminal_matches_screen(
        args, XTERM_SIXEL, {"TARVENOX_BACKEND": "terminal", "TARVENOX_TERMINAL_PIXELS": "sixel"},
        (800, 600), 1)


def xterm_sixel_size_asked(args):
    """The same in an xterm whose size in pixels the kernel has lost (set to 0x0 before the
    viewer starts): xterm, asked, says its cell is 6x13, and the screen fits as before. (xterm
    answers only with its window operations allowed, which they are not by default.)"""
    forget = ("python3 -c 'import fcntl, struct, termios; "
              "fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack(\"HHHH\", 38, 107, 0, 0))'; ")
    answering = XTERM_SIXEL[:-1] + ["-xrm", "XTerm*allowWindowOps: true", "-e"]
    terminal_matches_screen(
        args, answering, {"TARVENOX_BACKEND": "terminal", "TARVENOX_TERMINAL_PIXELS": "sixel"},
        (800, 600), 1, prelude=forget)


# Plain xterm with sixel, as the README names it: no resources but the look (the fixed 6x13
# font, no border); the viewer reached with TERM=xterm and no DISPLAY, as over ssh.
XTERM_PLAIN = ["xterm", "-ti", "vt340", "-fn", "fixed", "-b", "0", "-bw", "0"]
AS_OVER_SSH = "env -u DISPLAY TERM=xterm "


def xterm_sixel_large_plain(args):
    """Plain `xterm -ti vt340` filling a 1920x1200 screen (320x92 cells of 6x13), reached with
    TERM=xterm as ssh passes it: sixel found by asking, and the picture within the 1000x1000
    that xterm takes by default, so at 1x, centred in the cells above the row kept free."""
    left = (320 - -(-640 // 6)) // 2 * 6
    top = (91 - -(-480 // 13)) // 2 * 13
    terminal_matches_screen(args, XTERM_PLAIN + ["-geometry", "320x92+0+0", "-e"], {},
                            (1920, 1200), 1, prelude=AS_OVER_SSH, at=(left, top))


def xterm_sixel_ega_every_pixel(args):
    """The EGA screen (/e) in plain `xterm -ti vt340`, its rows stretched to 480 and blended
    into more colours than the 16: every pixel of the picture painted, none left in the
    terminal's background (a colour no picture has), for the samples and a random picture."""
    skip_without("xterm", "Xvfb", "xdotool", "convert")
    import xserver
    os.makedirs(args.work, exist_ok=True)
    noise = os.path.join(args.work, "noise.png")
    subprocess.run(["convert", "-size", "640x204", "xc:", "+noise", "Random", "-seed", "7",
                    noise], check=True, timeout=GUARD_SECONDS)
    random_picture = os.path.join(args.work, "RANDOM.IMG")
    subprocess.run([os.path.join(args.build, "companions", "convert", "tarvenox-convert"),
                    "--ega", "--force", noise, random_picture], check=True, timeout=GUARD_SECONDS)
    pictures = pictures_in_work(args, ["RINGS.IMG", "TOWER.IMG", "CARD.IMG"]) + [random_picture]
    background = (0x12, 0x34, 0x56)
    command = XTERM_PLAIN + ["-geometry", "107x38+0+0", "-bg", "#123456", "-e", "sh", "-c",
                             AS_OVER_SSH + "TARVENOX_TERMINAL_PIXELS=sixel " + viewer(args.build) +
                             " /e " + " ".join(pictures)]
    with xserver.XServer(800, 600) as x:
        def all_painted(left, top, _number, title):
            deadline = time.monotonic() + GUARD_SECONDS
            while True:
                shot = x.grab(left, top, 640, 480).sample(640, 480)
                unpainted = sum(1 for i in range(0, len(shot), 3)
                                if tuple(shot[i:i + 3]) == background)
                if unpainted == 0:
                    return
                if time.monotonic() > deadline:
                    raise AssertionError(f"{title}: {unpainted} pixels unpainted")
                time.sleep(0.2)
        page_through(x, command, x.env, pictures, all_painted)


def kitty_matches_screen(args):
    """kitty, speaking its own graphics protocol (known from TERM=xterm-kitty), on a virtual X
    server with OpenGL done in software: its window is the screen at 1x, page after page."""
    skip_without("kitty", "Xvfb")
    import xserver
    os.makedirs(args.work, exist_ok=True)
    kitty = ["kitty", "--config", "NONE", "-o", "remember_window_size=no",
             "-o", "window_padding_width=0", "-o", "placement_strategy=top-left",
             "-o", "font_size=10", "-o", "cursor_blink_interval=0"]
    # Its font cell, from a first window of kitty's (the cell depends on the fonts at hand):
    # then a window of just enough cells for 640x480 and the row the picture keeps free.
    cell_file = os.path.join(args.work, "cell")
    with xserver.XServer(1024, 768, ["+extension", "GLX"]) as x:
        env = dict(x.env, LIBGL_ALWAYS_SOFTWARE="1")
        subprocess.run(kitty + ["python3", "-c",
                                "import fcntl, struct, termios; print(*struct.unpack('HHHH', "
                                "fcntl.ioctl(1, termios.TIOCGWINSZ, bytes(8))), "
                                f"file=open({cell_file!r}, 'w'))"],
                       env=env, timeout=GUARD_SECONDS, check=True)
    with open(cell_file) as f:
        rows, columns, width, height = map(int, f.read().split())
    cell_width, cell_height = width // columns, height // rows
    columns = -(-640 // cell_width)
    rows = -(-480 // cell_height) + 1
    terminal_matches_screen(
        args, kitty + ["-o", f"initial_window_width={columns}c",
                       "-o", f"initial_window_height={rows}c"],
        {"TARVENOX_BACKEND": "terminal", "LIBGL_ALWAYS_SOFTWARE": "1"},
        (1024, 768, ["+extension", "GLX"]), 1)


CASES = {f.__name__: f for f in (keys_page_and_quit, linux_keys, keys_from_the_terminal_itself,
                                 unchanged_screen_not_sent, changed_rows_sent_in_pixels,
                                 changed_rows_sent_in_text,
                                 size_asked_when_not_known, resize_redraws, sixel_drawing, chosen_without_window,
                                 not_a_terminal, signals_give_back, stalled_terminal_given_back,
                                 terminal_closed, stalled_terminal_keys_end, sizes_bounded,
                                 sixel_found_by_asking, little_memory_given_back, iterm2_png,
                                 xterm_sixel_matches_screen, xterm_sixel_size_asked,
                                 xterm_sixel_large_plain, xterm_sixel_ega_every_pixel,
                                 kitty_matches_screen)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--work", default=".")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    CASES[args.case](args)


if __name__ == "__main__":
    sys.exit(main())
