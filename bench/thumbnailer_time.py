#!/usr/bin/env python3
"""The thumbnailer beside gdk-pixbuf-thumbnailer, whole processes, as a file manager runs them
(`-s SIZE INPUT OUTPUT`): the same 640x204 picture, `SUNSET.IMG` with its palette, as ours
reads it and as a PNG of the same pixels in the same colours (made by tarvenox-convert) for
gdk-pixbuf-thumbnailer, at the two sizes of the thumbnail folders (128 and 256). And ours on
the same picture under an 8-letter name with no palette of its own, so that its palette
lookup reads the directory (200 other pictures' names beside it).

Each pair runs interleaved, the order turned every round, after one warm-up run of each (warm:
the files and programs in the page cache). End point: the process has ended, the thumbnail
written. Reported: the median wall time of each over all rounds and its ratio to
gdk-pixbuf-thumbnailer's (below 1: ours is faster). Pin it to one core with taskset, as
bench/figures.sh does. The last lines ("figure: ...") are what bench/figures.sh puts in
docs/figures.md.

  thumbnailer_time.py [--build build] [--runs 21]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(ROOT, "tools", "python"))
from built_program import built  # noqa: E402  (tools/python)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from convert_time import race  # noqa: E402  (bench/convert_time.py)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=21)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    ours = built(build, "tarvenox-thumbnailer")
    convert = built(build, "tarvenox-convert")
    gdk = shutil.which("gdk-pixbuf-thumbnailer")
    if not gdk:
        sys.exit("thumbnailer_time: gdk-pixbuf-thumbnailer is missing (scripts/setup.sh)")
    work = tempfile.mkdtemp(prefix="tarvenox-thumbnailer-time-")
    figures = []
    try:
        for name in ("SUNSET.IMG", "SUNSET.PAL"):
            shutil.copy(os.path.join(ROOT, "samples", name), work)
        shutil.copy(os.path.join(ROOT, "samples", "SUNSET.IMG"),
                    os.path.join(work, "HOLIDAYS.IMG"))
        for i in range(200):
            open(os.path.join(work, f"PIC{i:03}.IMG"), "wb").close()
        subprocess.run([convert, "SUNSET.IMG", "sunset.png"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        for size in (128, 256):
            sides = [("tarvenox-thumbnailer", [ours, "-s", str(size), "SUNSET.IMG", "ours.png"]),
                     ("tarvenox-thumbnailer, no palette",
                      [ours, "-s", str(size), "HOLIDAYS.IMG", "ours-lookup.png"]),
                     ("gdk-pixbuf-thumbnailer", [gdk, "-s", str(size), "sunset.png", "gdk.png"])]
            medians = race(sides, work, args.runs)
            base = medians["gdk-pixbuf-thumbnailer"]
            print(f"a {size}-pixel thumbnail of a 640x204 picture (medians of {args.runs}, warm):")
            for program, _args in sides:
                t = medians[program]
                print(f"  {program:34} {t * 1000:7.2f} ms  {t / base:5.2f}x gdk-pixbuf")
                case = "lookup" if "no palette" in program else "palette"
                figures.append(f"figure: thumbnailer program={program.split(',')[0]} "
                               f"case={case} size={size} ms={t * 1000:.3f} runs={args.runs}")
    finally:
        shutil.rmtree(work)
    print("\n".join(figures))


if __name__ == "__main__":
    main()
