#!/usr/bin/env python3
"""The converter beside ImageMagick and pngquant, whole processes, in the same run, like for
like: the same input, the same number of colours, the same dithering.

  to picture:  each image of bench/quality_set.py (a photo-like 640x204 RGB PNG of
               tools/make_photo, ImageMagick's rose, wizard, logo and granite, pixel art and a
               screenshot, all RGB PNGs within the picture limits) to 16 colours, without
               dithering and with Floyd-Steinberg dithering on every side:
                 tarvenox-convert image.png PHOTO.IMG --force [--dither] (each run replaces
                   the last one's output, as pngquant's --force does)
                 convert image.png +dither -colors 16 PNG8:out.png
                 convert image.png -dither FloydSteinberg -colors 16 PNG8:out.png
                 pngquant --speed 3 --posterize 2 [--nofs] 16 (libimagequant as the converter
                   drives it: speed 3, colours on the DAC's 6-bit grid)
  to PNG:      the same 16-colour 640x204 picture, stored uncompressed, to an indexed PNG:
                 tarvenox-convert CARD.IMG card.png --force
                 convert CARD.bmp PNG8:card.png (CARD.bmp: the same pixels as a 4-bit BMP)

Every side replaces its output of the run before (`--force` for the converter and pngquant).
Each group runs interleaved, the order turned every round, after one warm-up run of each (warm:
the files and programs in the page cache). Reported: the median wall time of each over all
rounds and its ratio to ours (above 1: ours is faster), and for the pictures the mean squared
error against the source per channel on the 0-255 scale, after the DAC's 6-bit rounding
(tools/convert_quality). Pin it to one core with taskset to compare like for like on a shared
machine, and to keep the OpenMP threads of ImageMagick and pngquant to one, as the converter's
(bench/figures.sh does). The last lines ("figure: ...") are what bench/figures.sh puts in
docs/figures.md.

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
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(ROOT, "tools", "python"))
from built_program import built  # noqa: E402  (tools/python)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quality_set import MakeSet  # noqa: E402  (bench/quality_set.py)


def timed(args, cwd):
    start = time.perf_counter()
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def race(sides, cwd, runs):
    """Median seconds of each (name, args) side, interleaved."""
    for _name, args in sides:
        timed(args, cwd)
    times = {name: [] for name, _args in sides}
    for i in range(runs):
        turn = i % len(sides)
        for name, args in sides[turn:] + sides[:turn]:
            times[name].append(timed(args, cwd))
    return {name: statistics.median(t) for name, t in times.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=21)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    convert = built(build, "tarvenox-convert")
    quality = built(build, "convert_quality")
    magick = shutil.which("convert")
    pngquant = shutil.which("pngquant")
    if not magick or not pngquant:
        sys.exit("convert_time: ImageMagick's convert or pngquant is missing (scripts/setup.sh)")
    work = tempfile.mkdtemp(prefix="tarvenox-convert-time-")
    figures = []
    try:
        images = MakeSet(work, built(build, "make_photo"))
        for index, (name, kind, source) in enumerate(images):
            size = subprocess.run(["identify", "-format", "%wx%h", source], cwd=work,
                                  check=True, capture_output=True, text=True).stdout
            for dither in (False, True):
                how = "dither" if dither else "plain"
                ours = f"T{index}{int(dither)}.IMG"
                sides = [
                    ("tarvenox-convert",
                     [convert, source, ours, "--force"] + (["--dither"] if dither else [])),
                    ("ImageMagick",
                     [magick, source] +
                     (["-dither", "FloydSteinberg"] if dither else ["+dither"]) +
                     ["-colors", "16", f"PNG8:magick-{index}-{how}.png"]),
                    ("pngquant",
                     [pngquant, "--speed", "3", "--posterize", "2", "--force", "--output",
                      f"pngquant-{index}-{how}.png"] + ([] if dither else ["--nofs"]) +
                     ["16", source]),
                ]
                medians = race(sides, work, args.runs)
                subprocess.run([convert, ours, f"ours-{index}-{how}.png", "--force"], cwd=work,
                               check=True,
                               stdout=subprocess.DEVNULL)
                renderings = [f"ours-{index}-{how}.png", f"magick-{index}-{how}.png",
                              f"pngquant-{index}-{how}.png"]
                result = subprocess.run([quality, source] + renderings, cwd=work, check=True,
                                        capture_output=True, text=True)
                errors = [float(line.split()[1]) for line in result.stdout.splitlines()]
                manner = "Floyd-Steinberg dithering" if dither else "no dithering"
                print(f"{name} ({kind}, {size}) to 16 colours, {manner}"
                      f" (medians of {args.runs}, warm):")
                base = medians["tarvenox-convert"]
                for (program, _args), error in zip(sides, errors):
                    t = medians[program]
                    print(f"  {program:18} {t * 1000:7.1f} ms  {t / base:5.2f}x ours  "
                          f"mean squared error {error:7.2f}")
                    figures.append(f"figure: quality image={name} type={kind.replace(' ', '_')} "
                                   f"size={size} work={how} program={program} "
                                   f"ms={t * 1000:.2f} mse={error:.3f} runs={args.runs}")
                    # The photo-like image is also the one file the speed goal is timed on.
                    if name == "make_photo":
                        figures.append(f"figure: convert work=to-picture-{how} program={program} "
                                       f"ms={t * 1000:.2f} mse={error:.2f} runs={args.runs}")

        shutil.copy(os.path.join(ROOT, "samples", "CARD.IMG"), work)
        subprocess.run([convert, "CARD.IMG", "CARD.png"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([magick, "CARD.png", "-type", "Palette", "-colors", "16", "BMP3:CARD.bmp"],
                       cwd=work, check=True)
        sides = [("tarvenox-convert", [convert, "CARD.IMG", "card-ours.png", "--force"]),
                 ("ImageMagick", [magick, "CARD.bmp", "PNG8:card-magick.png"])]
        medians = race(sides, work, args.runs)
        print(f"a 16-colour 640x204 picture, stored uncompressed, to an indexed PNG "
              f"(medians of {args.runs}, warm):")
        for name, _args in sides:
            t = medians[name]
            print(f"  {name:18} {t * 1000:7.1f} ms  {t / medians['tarvenox-convert']:5.2f}x ours")
            figures.append(f"figure: convert work=to-png program={name} ms={t * 1000:.2f} "
                           f"runs={args.runs}")
    finally:
        shutil.rmtree(work)
    print("\n".join(figures))


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    main()
