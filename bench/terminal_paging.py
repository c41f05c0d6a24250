#!/usr/bin/env python3
"""Key to next picture in a terminal, and the bytes sent per page, for each way the terminal
display draws: the viewer in a pseudo-terminal of 128x49 cells of 10x20 pixels (the screen at
2x, 1280x960), paging through the samples again and again. A page ends when all of its bytes
have come: its last byte before the viewer goes quiet (a first pass counts a page's bytes). The terminal's
own drawing time is not in it: nothing renders the bytes.

Two sets of pages: the samples (each page a new picture), and one picture under several names,
where a page changes only the panel's file name.

Usage: bench/terminal_paging.py --build build [--runs 7] [--modes symbols,sixel,kitty]"""
import argparse
import os
import select
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import run_terminal  # noqa: E402

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")
PICTURES = ["RINGS.IMG", "TOWER.IMG", "CARD.IMG", "SUNSET.IMG", "MANDEL.IMG"]
# The same 320x200 picture five times: only the file name in the panel changes.
PANEL_ONLY = ["A1.IMG", "A2.IMG", "A3.IMG", "A4.IMG", "A5.IMG"]


def title(name):
    return b"\x1b]2;TARVENOX - " + name.encode()


def start(args, mode, where, pictures):
    env = {"TARVENOX_BACKEND": "terminal", "TARVENOX_TERMINAL_PIXELS": mode}
    run = run_terminal.Run(args.build, where, env, pictures)
    if mode == "sixel":
        # A terminal of 256 registers that takes images of 2000x2000, as the xterm of
        # bench/terminal_xterm.py: the screen at 2x.
        run.answer(b"\x1b[?1;0;256S" + run_terminal.GRAPHICS_2000)
    return run


def read_until_quiet(run, seconds=0.5):
    """Reads until the viewer has sent nothing for `seconds`: its page is whole. (A key typed
    while a page is still being written drops the rest of it, so the page's length is taken
    only once it has all come.)"""
    while select.select([run.master], [], [], seconds)[0]:
        run.output += os.read(run.master, 1 << 16)


def page_ends(args, mode, where, pictures):
    """Where each page has all come, in the output: a page is the bytes from the end of the
    one before to its own (what a key to it makes the viewer send)."""
    run = start(args, mode, where, pictures)
    ends = []
    for index, name in enumerate(pictures):
        run.read_until(title(name))
        read_until_quiet(run)
        ends.append(len(run.output))
        if index + 1 < len(pictures):
            run.type(b"\r")
    run.type(b"\x1b")
    run.finish()
    return ends


def last_byte_after(run, began, quiet=0.5):
    """Reads a page until the viewer has gone quiet; the time from `began` to the page's last
    byte. (Its length is not the end point: kitty's image ids carry the process's id, so the
    same page is a few bytes longer or shorter from one run to the next.)"""
    if not select.select([run.master], [], [], run_terminal.GUARD_SECONDS)[0]:
        raise AssertionError("the page never came")
    last = began
    while select.select([run.master], [], [], quiet)[0]:
        chunk = os.read(run.master, 1 << 16)
        if not chunk:
            break
        run.output += chunk
        last = time.perf_counter()
    return last - began


def key_times(args, mode, where, pictures):
    """Enter to the next page's last byte, for every page but the first."""
    run = start(args, mode, where, pictures)
    run.read_until(title(pictures[0]))
    read_until_quiet(run)
    times = []
    for _ in range(1, len(pictures)):
        began = time.perf_counter()
        run.type(b"\r")
        times.append(last_byte_after(run, began))
    run.type(b"\x1b")
    run.finish()
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--modes", default="symbols,sixel,kitty")
    args = parser.parse_args()
    modes = args.modes.split(",")
    with tempfile.TemporaryDirectory() as work:
        for name in PANEL_ONLY:
            shutil.copy(os.path.join(SAMPLES, "MANDEL.IMG"), os.path.join(work, name))
        sets = {"samples": (SAMPLES, PICTURES), "panel only": (work, PANEL_ONLY)}
        cases = [(mode, kind) for kind in sets for mode in modes]
        ends = {case: page_ends(args, case[0], *sets[case[1]]) for case in cases}
        # The cases' runs interleaved, so that a busy moment of the machine falls on each.
        times = {case: [] for case in cases}
        for _ in range(args.runs):
            for case in cases:
                times[case] += key_times(args, case[0], *sets[case[1]])
    for mode, kind in cases:
        # The first page is left out: it carries the screen's setting up.
        sizes = [b - a for a, b in zip(ends[mode, kind], ends[mode, kind][1:])]
        ms = statistics.median(times[mode, kind]) * 1000
        print(f"{mode}, {kind}: {min(sizes) / 1024:.1f}-{max(sizes) / 1024:.1f} KiB a page "
              f"(median {statistics.median(sizes) / 1024:.1f}), Enter to the next page whole "
              f"{ms:.1f} ms (median of {len(times[mode, kind])})")
        print(f"figure: terminal_pty mode={mode} pages={kind.replace(' ', '_')} "
              f"kib_min={min(sizes) / 1024:.1f} kib_max={max(sizes) / 1024:.1f} "
              f"kib_median={statistics.median(sizes) / 1024:.1f} ms={ms:.2f} "
              f"count={len(times[mode, kind])}")


if __name__ == "__main__":
    main()
