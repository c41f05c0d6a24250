#!/usr/bin/env python3
"""The converter beside ImageMagick, whole processes, in the same run:

  to picture:  tarvenox-convert photo.png PHOTO.IMG (a photo-like 640x204 RGB PNG to a picture
               and its palette file) against convert photo.png -colors 16 photo.bmp;
  to PNG:      tarvenox-convert CARD.IMG card.png (a picture to an indexed PNG) against
               convert CARD.png CARD.bmp, CARD.png being the same picture as a PNG.

Each pair runs interleaved, the order swapped every round, after one warm-up run of each
(warm: the files and programs in the page cache). Reported: the median wall time of each over
all rounds and their ratio (below 1: ours is faster). Then the mean squared error after the
DAC's 6-bit rounding of ours and of ImageMagick's, with and without dithering.

  convert_time.py [--build build] [--runs 21]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed(args, cwd):
    start = time.perf_counter()
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def race(name, ours, theirs, cwd, runs):
    timed(ours, cwd)
    timed(theirs, cwd)
    times = {"ours": [], "theirs": []}
    for i in range(runs):
        pair = [("ours", ours), ("theirs", theirs)]
        for side, args in pair if i % 2 == 0 else reversed(pair):
            times[side].append(timed(args, cwd))
    a, b = statistics.median(times["ours"]), statistics.median(times["theirs"])
    print(f"{name}: tarvenox-convert {a * 1000:.1f} ms, ImageMagick {b * 1000:.1f} ms, "
          f"ratio {a / b:.2f} (medians of {runs}, warm)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=21)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    convert = os.path.join(build, "companions", "convert", "tarvenox-convert")
    magick = shutil.which("convert")
    if not magick:
        sys.exit("convert_time: ImageMagick's convert is not installed")
    work = tempfile.mkdtemp(prefix="tarvenox-convert-time-")
    try:
        subprocess.run([os.path.join(build, "tools", "make_photo"), "640", "204", "photo.png"],
                       cwd=work, check=True)
        shutil.copy(os.path.join(ROOT, "samples", "CARD.IMG"), work)
        subprocess.run([convert, "CARD.IMG", "CARD.png"], cwd=work, check=True)
        race("photo-like 640x204 PNG to picture", [convert, "photo.png", "PHOTO.IMG"],
             [magick, "photo.png", "-colors", "16", "photo.bmp"], work, args.runs)
        race("picture to indexed PNG", [convert, "CARD.IMG", "card.png"],
             [magick, "CARD.png", "CARD.bmp"], work, args.runs)

        renderings = []
        for label, options in (("tarvenox-convert", []), ("tarvenox-convert --dither", ["--dither"])):
            out = f"ours{len(renderings)}.png"
            subprocess.run([convert, "photo.png", "MSE.IMG"] + options, cwd=work, check=True)
            subprocess.run([convert, "MSE.IMG", out], cwd=work, check=True)
            renderings.append((label, out))
        for label, options in (("ImageMagick -colors 16", ["-colors", "16"]),
                               ("ImageMagick +dither -colors 16", ["+dither", "-colors", "16"])):
            out = f"theirs{len(renderings)}.png"
            subprocess.run([magick, "photo.png"] + options + [out], cwd=work, check=True)
            renderings.append((label, out))
        result = subprocess.run([os.path.join(build, "tools", "convert_quality"), "photo.png"] +
                                [out for _, out in renderings], cwd=work, check=True,
                                capture_output=True, text=True)
        for (label, _), line in zip(renderings, result.stdout.splitlines()):
            print(f"mean squared error after 6-bit rounding, {label}: {float(line.split()[1]):.2f}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    main()
