#!/usr/bin/env python3
"""How the converter reads its input, weighed: our readers (libjpeg-turbo, libwebp, giflib,
libtiff, Little CMS beside libpng) against libvips, whole processes, interleaved, medians.

  24 MP JPEG:  a 6000x4000 photo-like JPEG to the fitted size (440x293), baseline and the
               same pixels progressive (which libjpeg can only scale once every scan is in:
               it holds the whole image's coefficients, 2 bytes a sample):
                 tarvenox-convert photo.jpg PHOTO.IMG --fit --force (its readers module
                   loaded, the JPEG decoded at 1/8 by DCT scaling, averaged, then 16 colours
                   chosen and the files written: more work)
                 convert -define jpeg:size=880x586 photo.jpg -resize 440x293 +dither
                   -colors 16 PNG8:out.png (ImageMagick with libjpeg's shrink on load: the
                   same work)
                 vips_fit_probe photo.jpg 440 293 (bench/vips_fit_probe.c: vips_thumbnail,
                   shrink on load, to the fitted RGB pixels in memory, one thread)
  start:       tarvenox-convert --version, today's (--baseline) and ours, and ours with libvips
               loaded beside it (LD_PRELOAD: what linking it would add before main); and
               vips_fit_probe --start (libvips started and stopped)
  PNG path:    the photo-like 640x204 RGB PNG of bench/convert_time.py to a picture, today's,
               ours, and ours with libvips loaded

Each group after one warm-up run of each, the order turned every round. Reported: the median
wall time (the few milliseconds of /usr/bin/time included on every side) and the median peak
resident set size (/usr/bin/time's), the
shared libraries loaded and the program's size. The baseline is a build of the converter
before these readers (a release build of the commit before, passed as --baseline); without it
that column is left out. vips_fit_probe is compiled here where libvips-dev is installed.
Pin it to one core with taskset (bench/figures.sh does), which also keeps libvips to one
thread. The last lines ("figure: ...") are what bench/figures.sh puts in docs/figures.md.

  decode_choice.py [--build build] [--baseline DIR] [--runs 11]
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

VIPS = "/usr/lib/x86_64-linux-gnu/libvips.so.42"


def run(args, cwd, env=None):
    """(seconds, peak RSS in MB) of one whole process, the RSS as /usr/bin/time gives it (a
    child forked from Python would count Python's pages before its exec)."""
    measure = os.path.join(cwd, "time.txt")
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", measure] + args, cwd=cwd, env=env,
                          stdout=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"decode_choice: {' '.join(args)} failed")
    with open(measure) as text:
        return seconds, int(text.read().split()[-1]) / 1024


def race(sides, cwd, runs):
    """Median (seconds, MB) of each (name, args, env) side, interleaved."""
    for _name, args, env in sides:
        run(args, cwd, env)
    got = {name: [] for name, _args, _env in sides}
    for i in range(runs):
        turn = i % len(sides)
        for name, args, env in sides[turn:] + sides[:turn]:
            got[name].append(run(args, cwd, env))
    return {name: (statistics.median(t for t, _m in r), statistics.median(m for _t, m in r))
            for name, r in got.items()}


def library_names(program, env=None):
    """The shared libraries the dynamic loader maps for a program, or for a module."""
    if program.endswith(".so"):
        out = subprocess.run(["/lib64/ld-linux-x86-64.so.2", "--list", program],
                             capture_output=True, text=True).stdout
    else:
        trace = dict(env or os.environ, LD_TRACE_LOADED_OBJECTS="1")
        out = subprocess.run([program], env=trace, capture_output=True, text=True).stdout
    return {line.split()[0] for line in out.splitlines() if line.strip() and "vdso" not in line}


def libraries(program, env=None):
    return len(library_names(program, env))


FIGURES = []


def report(title, group, medians, keys, extra=None, runs=0):
    """Prints a group's medians, and keeps a figure line of each under its key."""
    print(title)
    for name, (seconds, megabytes) in medians.items():
        more = f"  {extra[name]}" if extra and name in extra else ""
        print(f"  {name:34} {seconds * 1000:7.1f} ms  {megabytes:6.1f} MB{more}")
        FIGURES.append(f"figure: decode work={group} program={keys[name]} "
                       f"ms={seconds * 1000:.2f} rss_mb={megabytes:.2f} runs={runs}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--baseline", help="a build of the converter before these readers")
    parser.add_argument("--runs", type=int, default=11)
    args = parser.parse_args()
    ours = built(os.path.abspath(args.build), "tarvenox-convert")
    make_photo = built(os.path.abspath(args.build), "make_photo")
    today = built(os.path.abspath(args.baseline), "tarvenox-convert") if args.baseline else None
    magick = shutil.which("convert")
    if not magick:
        sys.exit("decode_choice: ImageMagick's convert is missing (scripts/setup.sh)")
    work = tempfile.mkdtemp(prefix="tarvenox-decode-choice-")
    try:
        probe = None
        if os.path.exists(VIPS) and subprocess.run(["pkg-config", "--exists", "vips"]).returncode == 0:
            probe = os.path.join(work, "vips_fit_probe")
            flags = subprocess.run(["pkg-config", "--cflags", "--libs", "vips"], check=True,
                                   capture_output=True, text=True).stdout.split()
            subprocess.run(["cc", "-O2", "-o", probe, os.path.join(ROOT, "bench", "vips_fit_probe.c")]
                           + flags, check=True)
        else:
            print("libvips-dev is not installed: its side is left out")
        with_vips = dict(os.environ, LD_PRELOAD=VIPS)

        # A photo-like 24-megapixel JPEG: drawn at 1500x1000, upscaled, quality 90.
        subprocess.run([make_photo, "1500", "1000", "small.png"], cwd=work, check=True)
        subprocess.run([magick, "small.png", "-resize", "6000x4000!", "-quality", "90", "photo.jpg"],
                       cwd=work, check=True)
        subprocess.run([magick, "photo.jpg", "-interlace", "JPEG", "-quality", "90",
                        "progressive.jpg"], cwd=work, check=True)
        subprocess.run([make_photo, "640", "204", "photo.png"], cwd=work, check=True)
        for group, jpeg, what in (("jpeg", "photo.jpg", "baseline"),
                                  ("jpeg-progressive", "progressive.jpg", "progressive")):
            sides = [("ours: tarvenox-convert --fit",
                      [ours, jpeg, "PHOTO.IMG", "--fit", "--force"], None)]
            # ImageMagick at its best: libjpeg scales on load to the nearest size at least
            # twice the target's, then the same fit, 16 colours and a file written.
            sides.append(("ImageMagick: -define jpeg:size=",
                          [magick, "-define", "jpeg:size=880x586", jpeg, "-resize", "440x293",
                           "+dither", "-colors", "16", "PNG8:magick.png"], None))
            if probe:
                sides.append(("libvips: vips_thumbnail", [probe, jpeg, "440", "293"], None))
            kilobytes = os.path.getsize(os.path.join(work, jpeg)) // 1024
            report(f"24 MP {what} JPEG (6000x4000, {kilobytes} KB) to a fitted 440x293 (medians "
                   f"of {args.runs}):", group, race(sides, work, args.runs),
                   {"ours: tarvenox-convert --fit": "ours", "libvips: vips_thumbnail": "libvips",
                    "ImageMagick: -define jpeg:size=": "magick"},
                   runs=args.runs)
            FIGURES.append(f"figure: jpeg work={group} kb={kilobytes}")

        sides = [("ours", [ours, "--version"], None)]
        extra = {"ours": f"{libraries(ours)} libraries, {os.path.getsize(ours) // 1024} KB"}
        module = os.path.join(os.path.dirname(ours), "tarvenox-image-readers.so")
        if os.path.exists(module):
            loaded = library_names(ours) | library_names(module) | {"tarvenox-image-readers.so"}
            extra["ours"] += (f"; with the readers module (loaded for a file other than PNG) "
                              f"{len(loaded)} libraries, {os.path.getsize(module) // 1024} KB more")
        if today:
            sides.insert(0, ("today's", [today, "--version"], None))
            extra["today's"] = f"{libraries(today)} libraries, {os.path.getsize(today) // 1024} KB"
        if probe:
            sides.append(("ours with libvips loaded", [ours, "--version"], with_vips))
            extra["ours with libvips loaded"] = f"{libraries(ours, with_vips)} libraries"
            sides.append(("libvips started (vips_fit_probe --start)", [probe, "--start"], None))
        report(f"start, tarvenox-convert --version (medians of {args.runs}):", "start",
               race(sides, work, args.runs),
               {"today's": "today", "ours": "ours", "ours with libvips loaded": "ours_vips",
                "libvips started (vips_fit_probe --start)": "libvips"}, extra, args.runs)

        sides = [("ours", [ours, "photo.png", "OURS.IMG", "--force"], None)]
        if today:
            sides.insert(0, ("today's", [today, "photo.png", "TODAY.IMG", "--force"], None))
        if probe:
            sides.append(("ours with libvips loaded",
                          [ours, "photo.png", "VIPS.IMG", "--force"], with_vips))
        report(f"PNG path, 640x204 RGB PNG to a picture (medians of {args.runs}):", "png",
               race(sides, work, args.runs),
               {"today's": "today", "ours": "ours", "ours with libvips loaded": "ours_vips"},
               runs=args.runs)
    finally:
        shutil.rmtree(work)
    print("\n".join(FIGURES))


if __name__ == "__main__":
    main()
