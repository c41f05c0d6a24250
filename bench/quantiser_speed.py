#!/usr/bin/env python3
"""libimagequant's speed setting weighed against its error, on the photos of
bench/quality_set.py: pngquant (libimagequant alone, colours on the DAC's 6-bit grid) at each
speed from 1 (slowest, least error) to 8, beside the converter at its own setting and
ImageMagick's 16-colour convert, all without dithering:

  tarvenox-convert photo.png PHOTO.IMG --force
  convert photo.png +dither -colors 16 PNG8:out.png
  pngquant --speed S --posterize 2 --nofs 16

Whole processes, interleaved, the order turned every round, after one warm-up run of each;
medians. Error: the mean squared error against the source per channel on the 0-255 scale,
after the DAC's 6-bit rounding (tools/convert_quality). Pin it to one core with taskset, as
bench/figures.sh does. The last lines ("figure: ...") are what bench/figures.sh puts in
docs/figures.md.

  quantiser_speed.py [--build build] [--runs 21]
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
from quality_set import MakeSet  # noqa: E402  (bench/quality_set.py)

SPEEDS = (1, 2, 3, 4, 5, 6, 8)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=21)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    convert = built(build, "tarvenox-convert")
    quality = built(build, "convert_quality")
    magick, pngquant = shutil.which("convert"), shutil.which("pngquant")
    if not magick or not pngquant:
        sys.exit("quantiser_speed: ImageMagick's convert or pngquant is missing (scripts/setup.sh)")
    work = tempfile.mkdtemp(prefix="tarvenox-quantiser-speed-")
    figures = []
    try:
        photos = [(n, f) for n, kind, f in MakeSet(work, built(build, "make_photo"))
                  if kind == "photo"]
        for name, source in photos:
            size = subprocess.run(["identify", "-format", "%wx%h", source], cwd=work,
                                  check=True, capture_output=True, text=True).stdout
            sides = [("tarvenox-convert", "ours", [convert, source, "OURS.IMG", "--force"]),
                     ("ImageMagick", "-", [magick, source, "+dither", "-colors", "16",
                                           "PNG8:magick.png"])]
            sides += [("pngquant", str(s),
                       [pngquant, "--speed", str(s), "--posterize", "2", "--force", "--nofs",
                        "--output", f"pngquant-{s}.png", "16", source]) for s in SPEEDS]
            medians = race([(f"{p} {s}", a) for p, s, a in sides], work, args.runs)
            subprocess.run([convert, "OURS.IMG", "ours.png", "--force"], cwd=work, check=True,
                           stdout=subprocess.DEVNULL)
            renderings = ["ours.png", "magick.png"] + [f"pngquant-{s}.png" for s in SPEEDS]
            result = subprocess.run([quality, source] + renderings, cwd=work, check=True,
                                    capture_output=True, text=True)
            errors = [float(line.split()[1]) for line in result.stdout.splitlines()]
            base = medians["tarvenox-convert ours"]
            print(f"{name} ({size}) to 16 colours, no dithering (medians of {args.runs}, warm):")
            for (program, speed, _args), error in zip(sides, errors):
                t = medians[f"{program} {speed}"]
                print(f"  {program:18} speed {speed:4} {t * 1000:7.1f} ms  {t / base:5.2f}x ours"
                      f"  mean squared error {error:7.2f}")
                figures.append(f"figure: speed image={name} size={size} program={program} "
                               f"speed={speed} ms={t * 1000:.2f} mse={error:.3f} "
                               f"runs={args.runs}")
    finally:
        shutil.rmtree(work)
    print("\n".join(figures))


if __name__ == "__main__":
    main()
