#!/usr/bin/env python3
"""Key to next picture in a real terminal: the viewer in `xterm -ti vt340` (sixel) on Xvfb, the
screen at 2x (1280x960) in 214x75 cells of xterm's 6x13 font, beside the viewer's own X11
window at 2x on the same server, paging through the same 100 pictures (the samples over and
over, as bench/paging_time.py does). Each page ends at the same point on both sides: a few of
the next picture's pixels read back from the X server (bench/screen_probe). Runs alternate,
the order turned every round; the figures are medians over every page of every run.

The bytes sent per page come from a pseudo-terminal of the same size (the time xterm takes to
read and draw them is in the times above).

With `--terminal kitty` the same in kitty (its graphics protocol; OpenGL in software on Xvfb
with GLX), in cells of kitty's font just enough for the screen at 2x and a row kept free.

Usage: bench/terminal_xterm.py --build build [--runs 5] [--terminal xterm|kitty]"""
import argparse
import ctypes
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "bench"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import paging_time  # noqa: E402
import run_terminal  # noqa: E402
from paging_time import PICTURES, TITLE, ScreenProbe, built, measure  # noqa: E402
from xserver import XServer  # noqa: E402

SCREEN = (1920, 1200)
SCALE = 2
# 6x13 cells: 214 columns hold 1280 pixels, 74 rows 960, and a row is kept free below.
CELLS = (214, 75)
XTERM = ["xterm", "-ti", "vt340", "-fn", "fixed", "-geometry", f"{CELLS[0]}x{CELLS[1]}+0+0",
         "-b", "0", "-bw", "0", "-xrm", "XTerm*maxGraphicSize: 2000x2000",
         "-xrm", "XTerm*numColorRegisters: 256"]


class NearProbe(ScreenProbe):
    """A probe that takes a colour within 3 steps of each of red, green and blue: sixel's
    percent and back are as much as 2 off, on both sides alike."""

    def __init__(self, build, display):
        super().__init__(build, display)
        self.lib.ProbeShowsWithin.argtypes = self.lib.ProbeShows.argtypes + [ctypes.c_int]

    def shows(self, look):
        return self.lib.ProbeShowsWithin(self.handle, *look, 3) == 1


KITTY = ["kitty", "--config", "NONE", "-o", "remember_window_size=no",
         "-o", "window_padding_width=0", "-o", "placement_strategy=top-left",
         "-o", "font_size=10", "-o", "cursor_blink_interval=0"]
KITTY_SERVER = ["+extension", "GLX"]


def kitty_cell(env):
    """kitty's font cell in pixels, from a first window of its own."""
    script = ("import fcntl, struct, termios, sys; r, c, w, h = struct.unpack('HHHH', "
              "fcntl.ioctl(1, termios.TIOCGWINSZ, bytes(8))); "
              "open(sys.argv[1], 'w').write(f'{w // c} {h // r}')")
    with tempfile.NamedTemporaryFile("r") as cell:
        subprocess.run(KITTY + [sys.executable, "-c", script, cell.name], env=env,
                       timeout=60, check=True)
        return tuple(map(int, cell.read().split()))


def terminal_setup(name, env):
    """The terminal's command before the program, its cells and cell, and how it draws."""
    if name == "xterm":
        return XTERM + ["-e"], CELLS, (6, 13), "sixel"
    cell = kitty_cell(env)
    cells = (-(-1280 // cell[0]), -(-960 // cell[1]) + 1)
    return (KITTY + ["-o", f"initial_window_width={cells[0]}c",
                     "-o", f"initial_window_height={cells[1]}c"], cells, cell, "kitty")


def recorded_pages(build, pics, cells, cell, mode):
    """What the viewer writes for each page in a terminal of the same size, in a pty that
    answers as xterm does (256 registers, images up to 2000x2000): the first page with the
    screen's setting up, and after the last the giving back."""
    run = run_terminal.Run(build, pics, {"TARVENOX_BACKEND": "terminal",
                                         "TARVENOX_TERMINAL_PIXELS": mode}, ["*.IMG"],
                           size=(cells[1], cells[0], cells[0] * cell[0], cells[1] * cell[1]))
    if mode == "sixel":
        run.answer(b"\x1b[?1;0;256S" + run_terminal.GRAPHICS_2000)
    titles = [f"\x1b]2;TARVENOX - P{i:03d}.IMG".encode() for i in range(PICTURES)]
    for i in range(1, PICTURES):
        run.read_until(titles[i - 1])
        run.type(b"\r")
        run.read_until(titles[i])
    run.type(b"\r")  # past the last picture: the end
    run.finish()
    output = bytes(run.output)
    starts = [output.index(t) for t in titles]
    # The giving back (kitty's images deleted, then the screen and modes) after the last page.
    leave = output.rindex(b"\x1b[0m\x1b[23;0t")
    while (deleted := re.search(rb"\x1b_Ga=d,d=I,i=\d+,q=2\x1b\\$", output[:leave])):
        leave = deleted.start()
    ends = starts[1:] + [leave]
    return ([output[:ends[0]]] + [output[a:b] for a, b in zip(starts[1:], ends[1:])] +
            [output[leave:]])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--terminal", choices=["xterm", "kitty"], default="xterm")
    options = parser.parse_args()
    terminal = options.terminal
    build = options.build = os.path.abspath(options.build)
    viewer = built(build, "tarvenox")
    work = tempfile.mkdtemp(prefix="terminal-xterm-")
    try:
        pics, _pngs = paging_time.make_pictures(build, work)
        frames = paging_time.expected_frames(build, pics, work)
        sizes = [paging_time.picture_size(os.path.join(pics, f"P{i:03d}.IMG"))
                 for i in range(PICTURES)]
        probes = [((0, 0), paging_time.probes_for(frames, sizes, i)) for i in range(PICTURES)]
        pages = {"terminal": [], "replay": [], "x11": []}
        with XServer(*SCREEN, *([KITTY_SERVER] if terminal == "kitty" else [])) as x:
            env = dict(x.env, LIBGL_ALWAYS_SOFTWARE="1") if terminal == "kitty" else x.env
            command, cells, cell, mode = terminal_setup(terminal, env)
            recorded = recorded_pages(build, pics, cells, cell, mode)
            replay_file = os.path.join(work, "pages")
            with open(replay_file, "wb") as f:
                f.write(" ".join(str(len(page)) for page in recorded).encode() + b"\n")
                f.write(b"".join(recorded))
            probe = NearProbe(build, x.display)
            commands = {
                "terminal": (command + [viewer, "*.IMG"],
                             dict(env, TARVENOX_BACKEND="terminal", TARVENOX_TERMINAL_PIXELS=mode)),
                # The same bytes from a file into the same terminal, to the same pixels.
                "replay": (command + [sys.executable,
                                      os.path.join(ROOT, "bench", "terminal_replay.py"),
                                      replay_file], env),
                "x11": ([viewer, "*.IMG"], dict(x.env, TARVENOX_BACKEND="x11")),
            }
            order = list(pages)
            for round_number in range(options.runs):
                turn = round_number % len(order)
                for name in order[turn:] + order[:turn]:
                    command, env = commands[name]
                    _start, times, _end = measure(x, probe, command, pics,
                                                  lambda: x.find_windows(TITLE), "Return",
                                                  probes, SCALE, env)
                    pages[name] += times
            probe.close()
        # Each page but the first (the setting up); not the giving back.
        sent = [len(page) for page in recorded[1:-1]]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    ms = {name: statistics.median(times) * 1000 for name, times in pages.items()}
    kib = [n / 1024 for n in sent]
    print(f"{PICTURES} pictures at {SCALE}x (1280x960), Xvfb {SCREEN[0]}x{SCREEN[1]}, "
          f"medians over {len(pages['x11'])} pages of {options.runs} runs")
    print(f"{terminal}, {mode}: key to next picture {ms['terminal']:.1f} ms")
    print(f"X11 window:             key to next picture {ms['x11']:.1f} ms")
    print(f"the same bytes replayed into {terminal}: {ms['replay']:.1f} ms")
    print(f"{terminal} / X11: {ms['terminal'] / ms['x11']:.1f}x, "
          f"viewer / replay: {ms['terminal'] / ms['replay']:.2f}x")
    print(f"{mode} sent a page: {min(kib):.1f}-{max(kib):.1f} KiB, median "
          f"{statistics.median(kib):.1f} KiB")
    print(f"figure: terminal_xterm program={terminal}_{mode} page_ms={ms['terminal']:.2f} "
          f"x11_page_ms={ms['x11']:.2f} replay_page_ms={ms['replay']:.2f} "
          f"replay_ratio={ms['terminal'] / ms['replay']:.2f} kib_min={min(kib):.1f} kib_max={max(kib):.1f} "
          f"kib_median={statistics.median(kib):.1f} pages={len(pages['x11'])} "
          f"runs={options.runs}")


if __name__ == "__main__":
    main()
