#!/usr/bin/env python3
"""Start-up and paging times of the viewer beside feh, on one Xvfb, in the same run.

  start:  from starting the program until the first picture is on screen (read back from the
          X server at a few of the picture's pixels);
  paging: for each of the next 99 pictures, from the key (Enter here, Right for feh, pressed
          through XTEST) until that picture is on screen; then the key past the last picture
          until the program has ended (No more files. here, feh --on-last-slide quit there);
  burst:  the viewer alone: 100 Enter keys typed 4 ms apart by xdotool, until the program has
          ended, and how much of that came after the last key. Closer keys are not a fair
          test: X stamps events in whole milliseconds, and a release and the next press in the
          same millisecond are taken for a key held down, whose repeats the viewer, like the
          BIOS, lets queue only one deep. feh passes over keys that queue up while it draws,
          so it has no such figure.

The 100 pictures are the samples over and over, each with its palette; feh shows the same
pictures as PNG, made by tarvenox-convert in the same colours.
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
from xserver import XServer  # noqa: E402  (tools/python)

PICTURES = 100
SCREEN = (800, 600)  # the viewer's window fits once: 640x480
SOURCES = [("SUNSET.IMG", "SUNSET.PAL"), ("MANDEL.IMG", "MANDEL.PAL"), ("TOWER.IMG", "TOWER.PAL"),
           ("CARD.IMG", None), ("ICON.IMG", None)]


def make_pictures(build, work):
    convert = os.path.join(build, "companions", "convert", "tarvenox-convert")
    pics = os.path.join(work, "pics")
    pngs = os.path.join(work, "png")
    os.makedirs(pics)
    os.makedirs(pngs)
    samples = os.path.join(ROOT, "samples")
    for i in range(PICTURES):
        picture, palette = SOURCES[i % len(SOURCES)]
        name = f"P{i:03d}"
        shutil.copy(os.path.join(samples, picture), os.path.join(pics, name + ".IMG"))
        if palette:
            shutil.copy(os.path.join(samples, palette), os.path.join(pics, name + ".PAL"))
        # The picture's own palette beside it, found as the viewer finds it.
        subprocess.run([convert, os.path.join(pics, name + ".IMG"),
                        os.path.join(pngs, name + ".png")], check=True)
    return pics, pngs


def expected_frames(build, pics):
    """The frames the viewer shows for the 100 pictures, as (width, rgb)."""
    out = tempfile.mkdtemp()
    subprocess.run([os.path.join(build, "tools", "render_frames"), out,
                    ",".join(["enter"] * (PICTURES - 1)), "*.IMG"], cwd=pics, check=True)
    frames = []
    for i in range(PICTURES):
        with open(os.path.join(out, f"frame-{i}.ppm"), "rb") as f:
            _magic, size, _maxval, rgb = f.read().split(b"\n", 3)
        frames.append((int(size.split()[0]), rgb))
    shutil.rmtree(out)
    return frames


def picture_size(path):
    with open(path, "rb") as f:
        header = f.read(4)
    return header[0] + 256 * header[1] + 1, header[2] + 256 * header[3] + 1


def probes_for(frames, sizes, i):
    """Up to six pixels inside picture i that are not black and differ from picture i - 1, and
    the colours they must show."""
    width, rgb = frames[i]
    w, h = sizes[i]
    chosen = []
    for py in range(h // 16, h, max(1, h // 8)):
        for px in range(w // 16, w, max(1, w // 8)):
            k = 3 * (py * width + px)
            colour = tuple(rgb[k:k + 3])
            before = tuple(frames[i - 1][1][k:k + 3]) if i > 0 else None
            if colour != (0, 0, 0) and colour != before:
                chosen.append((px, py, colour))
    return chosen[:: max(1, len(chosen) // 6)][:6]


def shows(x, origin, probes):
    left, top = origin
    return all(x.grab(left + px, top + py, 1, 1).pixel(0, 0) == colour
               for px, py, colour in probes)


def wait_until(predicate, process, timeout=10):
    deadline = time.monotonic() + timeout
    while not predicate():
        if process.poll() is not None:
            raise RuntimeError(f"the program ended with {process.returncode}")
        if time.monotonic() > deadline:
            raise RuntimeError("the picture did not appear")


def find_window(x, find, process):
    window = None
    while window is None:
        if process.poll() is not None:
            raise RuntimeError(f"the program ended with {process.returncode}")
        windows = find()
        window = windows[0] if windows else None
    return window


def measure(x, args, cwd, find, key, all_probes):
    """Start-up time, the 99 paging times and the time of the last key until the end."""
    start = time.monotonic()
    process = subprocess.Popen(args, cwd=cwd, env=x.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window = find_window(x, find, process)
        origin = x.geometry(window)[:2]
        wait_until(lambda: shows(x, origin, all_probes[0]), process)
        started = time.monotonic() - start
        x.focus(window)
        pages = []
        for i in range(1, PICTURES):
            pressed = time.monotonic()
            x.press(key)
            wait_until(lambda: shows(x, origin, all_probes[i]), process)
            pages.append(time.monotonic() - pressed)
        pressed = time.monotonic()
        x.press(key)
        process.wait(timeout=10)
        ending = time.monotonic() - pressed
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return started, pages, ending


def burst(x, viewer, pics, first_probes):
    process = subprocess.Popen([viewer, "*.IMG"], cwd=pics, env=x.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window(x, lambda: x.find_windows("TARVENOX"), process)
        origin = x.geometry(window)[:2]
        wait_until(lambda: shows(x, origin, first_probes), process)
        x.focus(window)
        start = time.monotonic()
        x.keys(*["Return"] * PICTURES, delay_ms=4)
        sent = time.monotonic()
        process.wait(timeout=60)
        return time.monotonic() - start, time.monotonic() - sent
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    viewer = os.path.join(build, "viewer", "tarvenox")

    work = tempfile.mkdtemp(prefix="paging-time-")
    try:
        pics, pngs = make_pictures(build, work)
        frames = expected_frames(build, pics)
        sizes = [picture_size(os.path.join(pics, f"P{i:03d}.IMG")) for i in range(PICTURES)]
        probes = [probes_for(frames, sizes, i) for i in range(PICTURES)]
        png_list = sorted(os.path.join(pngs, n) for n in os.listdir(pngs))
        results = {"tarvenox": [], "feh": []}
        bursts = []
        with XServer(*SCREEN) as x:
            def feh_windows():
                out = x.xdotool("search", "--class", "feh", check=False).stdout
                return [int(w) for w in out.split()]

            for _ in range(options.runs):
                results["tarvenox"].append(measure(
                    x, [viewer, "*.IMG"], pics, lambda: x.find_windows("TARVENOX"), "Return",
                    probes))
                results["feh"].append(measure(
                    x, ["feh", "--on-last-slide", "quit", *png_list], pngs, feh_windows,
                    "Right", probes))
                bursts.append(burst(x, viewer, pics, probes[0]))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    ms = 1000
    print(f"{PICTURES} pictures, Xvfb {SCREEN[0]}x{SCREEN[1]}, medians of {options.runs} runs")
    print(f"{'':10}{'start':>10}{'page (median)':>15}{'page (mean)':>13}{'99 pages':>11}"
          f"{'last key to end':>17}")
    medians = {}
    for name, runs in results.items():
        start = statistics.median(r[0] for r in runs) * ms
        page_median = statistics.median(p for r in runs for p in r[1]) * ms
        page_mean = statistics.median(statistics.mean(r[1]) for r in runs) * ms
        total = statistics.median(sum(r[1]) for r in runs) * ms
        ending = statistics.median(r[2] for r in runs) * ms
        medians[name] = (start, page_median, total)
        print(f"{name:10}{start:7.1f} ms{page_median:12.2f} ms{page_mean:10.2f} ms"
              f"{total:8.0f} ms{ending:14.1f} ms")
    (vs, vp, vt), (fs, fp, ft) = medians["tarvenox"], medians["feh"]
    print(f"{'ratio':10}{vs / fs:9.2f}x{vp / fp:14.2f}x{'':13}{vt / ft:10.2f}x   (tarvenox / feh)")
    total = statistics.median(b[0] for b in bursts) * ms
    lag = statistics.median(b[1] for b in bursts) * ms
    print(f"burst: 100 Enter keys 4 ms apart to the end in {total:.0f} ms, "
          f"{lag:.1f} ms of it after the last key was sent")


if __name__ == "__main__":
    main()
