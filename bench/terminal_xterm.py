#!/usr/bin/env python3
"""Key to next picture in a real terminal: the viewer in `xterm -ti vt340` (sixel) on Xvfb, the
screen at 2x (1280x960) in 214x75 cells of xterm's 6x13 font, beside the viewer's own X11
window at 2x on the same server, paging through the same 100 pictures (the samples over and
over, as bench/paging_time.py does). Each page ends at the same point on both sides: a few of
the next picture's pixels read back from the X server (bench/screen_probe). Runs alternate,
the order turned every round; the figures are medians over every page of every run.

The bytes sent per page come from a pseudo-terminal of the same size (the time xterm takes to
read and draw them is in the times above).

Usage: bench/terminal_xterm.py --build build [--runs 5]"""
import argparse
import ctypes
import os
import shutil
import statistics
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


def recorded_pages(build, pics):
    """What the viewer writes for each page in a terminal of xterm's size, in a pty that
    answers as that xterm does (256 registers, images up to 2000x2000): the first page with
    the screen's setting up, the last with its giving back."""
    run = run_terminal.Run(build, pics, {"TARVENOX_BACKEND": "terminal",
                                         "TARVENOX_TERMINAL_PIXELS": "sixel"}, ["*.IMG"],
                           size=(CELLS[1], CELLS[0], CELLS[0] * 6, CELLS[1] * 13))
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
    ends = starts[1:] + [len(output)]
    return [output[:ends[0]]] + [output[a:b] for a, b in zip(starts[1:], ends[1:])]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    build = options.build = os.path.abspath(options.build)
    viewer = built(build, "tarvenox")
    work = tempfile.mkdtemp(prefix="terminal-xterm-")
    try:
        pics, _pngs = paging_time.make_pictures(build, work)
        frames = paging_time.expected_frames(build, pics, work)
        sizes = [paging_time.picture_size(os.path.join(pics, f"P{i:03d}.IMG"))
                 for i in range(PICTURES)]
        probes = [((0, 0), paging_time.probes_for(frames, sizes, i)) for i in range(PICTURES)]
        recorded = recorded_pages(build, pics)
        replay_file = os.path.join(work, "pages")
        with open(replay_file, "wb") as f:
            f.write(" ".join(str(len(page)) for page in recorded).encode() + b"\n")
            f.write(b"".join(recorded))
        pages = {"xterm_sixel": [], "xterm_replay": [], "x11": []}
        with XServer(*SCREEN) as x:
            probe = NearProbe(build, x.display)
            commands = {
                "xterm_sixel": (XTERM + ["-e", viewer, "*.IMG"],
                                dict(x.env, TARVENOX_BACKEND="terminal",
                                     TARVENOX_TERMINAL_PIXELS="sixel")),
                # The same bytes from a file into the same xterm, to the same pixels.
                "xterm_replay": (XTERM + ["-e", sys.executable,
                                          os.path.join(ROOT, "bench", "terminal_replay.py"),
                                          replay_file], x.env),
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
        # Each page but the first (the setting up) and the last (the giving back).
        sent = [len(page) for page in recorded[1:-1]]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    ms = {name: statistics.median(times) * 1000 for name, times in pages.items()}
    kib = [n / 1024 for n in sent]
    print(f"{PICTURES} pictures at {SCALE}x (1280x960), Xvfb {SCREEN[0]}x{SCREEN[1]}, "
          f"medians over {len(pages['x11'])} pages of {options.runs} runs")
    print(f"xterm -ti vt340, sixel: key to next picture {ms['xterm_sixel']:.1f} ms")
    print(f"X11 window:             key to next picture {ms['x11']:.1f} ms")
    print(f"the same bytes replayed into xterm: {ms['xterm_replay']:.1f} ms")
    print(f"xterm / X11: {ms['xterm_sixel'] / ms['x11']:.1f}x, "
          f"viewer / replay: {ms['xterm_sixel'] / ms['xterm_replay']:.2f}x")
    print(f"sixel sent a page: {min(kib):.1f}-{max(kib):.1f} KiB, median "
          f"{statistics.median(kib):.1f} KiB")
    print(f"figure: terminal_xterm program=xterm_sixel page_ms={ms['xterm_sixel']:.2f} "
          f"x11_page_ms={ms['x11']:.2f} replay_page_ms={ms['xterm_replay']:.2f} "
          f"replay_ratio={ms['xterm_sixel'] / ms['xterm_replay']:.2f} kib_min={min(kib):.1f} kib_max={max(kib):.1f} "
          f"kib_median={statistics.median(kib):.1f} pages={len(pages['x11'])} "
          f"runs={options.runs}")


if __name__ == "__main__":
    main()
