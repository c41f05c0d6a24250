#!/usr/bin/env python3
"""Time from exec to the first correct picture on a Wayland screen, the viewer's SDL display
beside imv, in one private headless sway (wlroots, software rendering) of 1920x1200.

Both show the same picture at the same scale in a window of the same size: the viewer CARD.IMG
(640x204) on its 640x480 screen scaled twice into its 1280x960 window (the picture at the top
left); imv the same picture as a PNG in the same colours (made by tarvenox-convert), fitted
without smoothing (nearest neighbour) into a 1280x960 window, which is scale 2 (the picture in
the middle). One detector for both: grim captures the picture's place until 24 probed pixels
show their colours; a run ends at the middle of the first capture that has them all, so the
resolution is one capture (its median duration is reported). Runs interleaved, the order
turned every round, warm (files cached, the compositor kept running), medians over all runs.

  bench/wayland_start.py --build <build dir> [--runs N]

The last lines ("figure: ...") are what bench/figures.sh puts in docs/figures.md.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "python"))
sys.path.insert(0, os.path.join(ROOT, "tests", "python"))
from built_program import built  # noqa: E402
from stopped import stop  # noqa: E402
from sway_session import SwaySession, read_ppm  # noqa: E402

SCALE = 2
WINDOW = (640 * SCALE, 480 * SCALE)


def probes(width, height, rgb, count=24):
    """`count` pixels spread over the picture: (x, y, colour) in picture pixels."""
    chosen = []
    columns, rows = 6, count // 6
    for j in range(rows):
        for i in range(columns):
            x = int((i + 0.5) * width / columns)
            y = int((j + 0.5) * height / rows)
            k = 3 * (y * width + x)
            chosen.append((x, y, rgb[k:k + 3]))
    return chosen


def shown(session, origin, size, points):
    """Whether every probe shows its colour, and when the capture was taken (its middle)."""
    before = time.monotonic()
    shot = session.run_tool("grim", "-t", "ppm", "-g",
                            f"{origin[0]},{origin[1]} {size[0]}x{size[1]}", "-").stdout
    after = time.monotonic()
    width, _height, rgb = read_ppm(shot)
    for x, y, colour in points:
        sx, sy = x * SCALE + SCALE // 2, y * SCALE + SCALE // 2
        k = 3 * (sy * width + sx)
        if rgb[k:k + 3] != colour:
            return False, (before + after) / 2, after - before
    return True, (before + after) / 2, after - before


def run_once(session, command, cwd, origin, size, points, env):
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    captures = []
    try:
        while True:
            ok, at, took = shown(session, origin, size, points)
            captures.append(took)
            if ok:
                return (at - start) * 1000, captures
            if process.poll() is not None or at - start > 20:
                raise RuntimeError(f"{command[0]}: no picture ({process.returncode})")
    finally:
        stop(process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=25)
    a = parser.parse_args()
    build = os.path.realpath(a.build)
    viewer = built(build, "tarvenox")
    convert = built(build, "tarvenox-convert")
    imv = shutil.which("imv-wayland")
    if not imv:
        sys.exit("wayland_start: imv-wayland is missing (scripts/setup.sh)")
    work = tempfile.mkdtemp()
    try:
        pics = os.path.join(work, "pics")
        os.mkdir(pics)
        shutil.copy(os.path.join(ROOT, "samples", "CARD.IMG"), pics)
        png = os.path.join(work, "card.png")
        subprocess.run([convert, os.path.join(ROOT, "samples", "CARD.IMG"), png], check=True,
                       stdout=subprocess.DEVNULL)
        ppm = os.path.join(work, "card.ppm")
        subprocess.run(["convert", png, ppm], check=True)
        with open(ppm, "rb") as f:
            width, height, rgb = read_ppm(f.read())
        points = probes(width, height, rgb)
        size = (width * SCALE, height * SCALE)
        programs = {
            "sdl": ([viewer, "CARD.IMG"], (0, 0)),
            "imv": ([imv, "-s", "full", "-u", "nearest_neighbour", "-b", "000000", png],
                    (0, (WINDOW[1] - size[1]) // 2)),
        }
        with SwaySession(1920, 1200) as session:
            env = dict(session.env, TARVENOX_BACKEND="sdl")
            times = {name: [] for name in programs}
            captures = []
            for _ in range(3):
                for name, (command, origin) in programs.items():
                    run_once(session, command, pics, origin, size, points, env)
            names = list(programs)
            for round_ in range(a.runs):
                order = names[round_ % 2:] + names[:round_ % 2]
                for name in order:
                    command, origin = programs[name]
                    ms, took = run_once(session, command, pics, origin, size, points, env)
                    times[name].append(ms)
                    captures += took
    finally:
        shutil.rmtree(work, ignore_errors=True)
    capture_ms = statistics.median(captures) * 1000
    imv_ms = statistics.median(times["imv"])
    print(f"exec to the whole picture on a headless sway 1920x1200, a 1280x960 window at scale "
          f"2, CARD.IMG (640x204), medians of {a.runs} interleaved warm runs; one capture "
          f"takes {capture_ms:.1f} ms")
    for name in names:
        ms = statistics.median(times[name])
        print(f"  {name:8} {ms:7.1f} ms {ms / imv_ms:6.2f}x imv")
    for name in names:
        print(f"figure: wayland {name} first_ms={statistics.median(times[name]):.2f} "
              f"runs={a.runs} capture_ms={capture_ms:.2f}")


if __name__ == "__main__":
    main()
