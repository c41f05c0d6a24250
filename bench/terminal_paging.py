#!/usr/bin/env python3
"""Key to next picture in a terminal, and the bytes sent per page, for each way the terminal
display draws: the viewer in a pseudo-terminal of 128x49 cells of 10x20 pixels (the screen at
2x, 1280x960), paging through the samples again and again. A page ends when all of its bytes
have come (a first pass counts them: a page's drawing is the same every time). The terminal's
own drawing time is not in it: nothing renders the bytes.

Usage: bench/terminal_paging.py --build build [--runs 7]"""
import argparse
import os
import select
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import run_terminal  # noqa: E402

PICTURES = ["RINGS.IMG", "TOWER.IMG", "CARD.IMG", "SUNSET.IMG", "MANDEL.IMG"]


def title(name):
    return b"\x1b]2;TARVENOX - " + name.encode()


def start(args, mode):
    samples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")
    env = {"TARVENOX_BACKEND": "terminal", "TARVENOX_TERMINAL_PIXELS": mode}
    return run_terminal.Run(args.build, samples, env, PICTURES)


def page_ends(args, mode):
    """Where each picture's title starts in the output: a page is its title up to the next."""
    run = start(args, mode)
    for index, name in enumerate(PICTURES[1:]):
        run.read_until(title(PICTURES[index]))
        run.type(b"\r")
        run.read_until(title(name))
    run.type(b"\x1b")
    run.finish()
    return [run.output.index(title(name)) for name in PICTURES]


def read_to(run, length):
    while len(run.output) < length:
        if not select.select([run.master], [], [], run_terminal.GUARD_SECONDS)[0]:
            raise AssertionError("the page never came whole")
        run.output += os.read(run.master, 1 << 16)


def key_times(args, mode, ends):
    """Enter to the next page whole, for every page but the first and the last."""
    run = start(args, mode)
    read_to(run, ends[1])
    times = []
    for index in range(1, len(PICTURES) - 1):
        began = time.perf_counter()
        run.type(b"\r")
        read_to(run, ends[index + 1])
        times.append(time.perf_counter() - began)
    run.type(b"\x1b")
    run.finish()
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    modes = ("symbols", "sixel")
    ends = {mode: page_ends(args, mode) for mode in modes}
    # The modes' runs interleaved, so that a busy moment of the machine falls on both.
    times = {mode: [] for mode in modes}
    for _ in range(args.runs):
        for mode in modes:
            times[mode] += key_times(args, mode, ends[mode])
    for mode in modes:
        sizes = [b - a for a, b in zip(ends[mode], ends[mode][1:])]
        print(f"{mode}: {min(sizes) / 1024:.0f}-{max(sizes) / 1024:.0f} KiB a page, "
              f"Enter to the next page whole {statistics.median(times[mode]) * 1000:.1f} ms "
              f"(median of {len(times[mode])})")

if __name__ == "__main__":
    main()
