#!/usr/bin/env python3
"""The lookup of a picture's own palette, two thumbnailers compared on the same work: a picture
of an 8-letter DOS name with no palette file beside it (the lookup's worst case, every
candidate tried and none found), in a directory of a few entries, of some thousands and in a
big one.

  palette_lookup.py BEFORE AFTER [--runs 41] [--big 60000]

BEFORE and AFTER are tarvenox-thumbnailer programs (say, one built from an older commit). For
each directory: the openat calls of one run of each (strace -c, when strace is there), then
the median wall time of whole processes, the sides interleaved and the order turned every
round, and the ratio BEFORE / AFTER (above 1: AFTER is quicker).
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PICTURE = os.path.join(ROOT, "samples", "MANDEL.IMG")


def openat_calls(program, picture, out):
    if not shutil.which("strace"):
        return None
    result = subprocess.run(["strace", "-f", "-c", "-e", "trace=openat", program, picture, out],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            check=True)
    match = re.search(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?openat$", result.stderr,
                      re.MULTILINE)
    return int(match.group(1)) if match else None


def run_once(program, picture, out):
    start = time.perf_counter()
    subprocess.run([program, picture, out], check=True)
    return time.perf_counter() - start


def compare(sides, directory, runs):
    picture = os.path.join(directory, "ABCDEFGH.IMG")
    out = os.path.join(os.path.dirname(directory), "out.png")
    calls = {name: openat_calls(program, picture, out) for name, program in sides}
    times = {name: [] for name, _ in sides}
    for round_ in range(runs):
        order = sides if round_ % 2 == 0 else sides[::-1]
        for name, program in order:
            times[name].append(run_once(program, picture, out))
    medians = {name: statistics.median(values) for name, values in times.items()}
    entries = len(os.listdir(directory))
    for name, _ in sides:
        print(f"  {name}: {medians[name] * 1000:.2f} ms, openat {calls[name]}")
    print(f"  {entries} entries: before/after {medians['before'] / medians['after']:.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--runs", type=int, default=41)
    parser.add_argument("--big", type=int, default=60000)
    args = parser.parse_args()
    sides = [("before", os.path.abspath(args.before)), ("after", os.path.abspath(args.after))]
    with tempfile.TemporaryDirectory() as work:
        for count in (20, 5000, args.big):
            directory = os.path.join(work, f"d{count}")
            os.mkdir(directory)
            shutil.copy(PICTURE, os.path.join(directory, "ABCDEFGH.IMG"))
            for i in range(count - 1):
                open(os.path.join(directory, f"other{i}.img"), "w").close()
            print(f"directory of {count} entries:")
            compare(sides, directory, args.runs)


if __name__ == "__main__":
    sys.exit(main())
