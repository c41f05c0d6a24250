#!/usr/bin/env python3
"""The viewer's native Wayland display beside a bare wl_shm client (bench/bare_wl_shm.c), imv and
the viewer's SDL display, in one private headless sway (wlroots, software rendering) of
1920x1200: exec to the whole first picture, a key to the next picture, peak RSS, and the
wake-ups while a picture waits for its key.

Every program shows two pictures in a 1280x960 window at scale 2: the viewer CARD.IMG and then
SUNSET.IMG (Enter) on its 640x480 screen; bare_wl_shm the very frames the viewer shows (rendered
headless by render_frames, read as raw pixels from files after its exec); imv the same pictures
as PNGs in the same colours (made by tarvenox-convert), fitted without smoothing into its
1280x960 window, which is scale 2 (Right pages). End point, the same for all: the last row of
the picture that differs from what was shown before, seen by a 1x1 grim capture polled in a
loop (timed at the capture's middle). A key is sent by wtype; its time counts from wtype's
exec, alike for every program. Peak RSS is VmHWM after the second picture; wake-ups are the
context switches of the process over one second of waiting. Interleaved, the order turned
every round, warm (files cached, the compositor kept running), medians over all runs.

  bench/wayland_native.py --build <build dir> [--runs N]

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
PICTURES = ["CARD.IMG", "SUNSET.IMG"]
PATIENCE = 20  # seconds: a hang guard


def last_changed(width, height, rgb, before):
    """The lowest pixel whose colour differs from `before` (None: black): (x, y, colour)."""
    for y in range(height - 1, -1, -1):
        for x in range(width):
            k = 3 * (y * width + x)
            colour = rgb[k:k + 3]
            if colour != (before[k:k + 3] if before else b"\0\0\0"):
                return x, y, colour
    raise RuntimeError("the picture shows nothing new")


def seen(session, x, y):
    before = time.monotonic()
    shot = session.run_tool("grim", "-t", "ppm", "-g", f"{x},{y} 1x1", "-").stdout
    after = time.monotonic()
    return read_ppm(shot)[2][:3], (before + after) / 2


def wait_seen(session, probe, start, process):
    x, y, colour = probe
    while True:
        got, at = seen(session, x, y)
        if got == colour:
            return (at - start) * 1000
        if process.poll() is not None or at - start > PATIENCE:
            raise RuntimeError(f"{process.args[0]}: no picture ({process.returncode}): at "
                               f"({x}, {y}) {tuple(got)}, want {tuple(colour)}")


def switches(pid):
    count = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                count += int(line.split()[1])
    return count


def peak_rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_once(session, program, cwd):
    command, env, probes, key = program
    session.fresh_keyboard()
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        first = wait_seen(session, probes[0], start, process)
        before = switches(process.pid)
        time.sleep(1)
        wakeups = switches(process.pid) - before
        sent = time.monotonic()
        # No pause before the key: the session's keyboard is there already.
        session.run_tool("wtype", "-k", key)
        nxt = wait_seen(session, probes[1], sent, process)
        rss = peak_rss_kb(process.pid)
        return first, nxt, rss, wakeups
    finally:
        stop(process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=15)
    a = parser.parse_args()
    build = os.path.realpath(a.build)
    viewer = built(build, "tarvenox")
    bare = built(build, "bare_wl_shm")
    convert = built(build, "tarvenox-convert")
    imv = shutil.which("imv-wayland")
    if not imv:
        sys.exit("wayland_native: imv-wayland is missing (scripts/setup.sh)")
    work = tempfile.mkdtemp()
    try:
        pics = os.path.join(work, "pics")
        os.mkdir(pics)
        for name in PICTURES:
            shutil.copy(os.path.join(ROOT, "samples", name), pics)
        # The viewer's screens, for the viewer and the bare client.
        frames_dir = os.path.join(work, "frames")
        subprocess.run([built(build, "render_frames"), frames_dir, "enter", *PICTURES], cwd=pics,
                       check=True, stdout=subprocess.DEVNULL)
        frames, raws = [], []
        for i in range(2):
            with open(os.path.join(frames_dir, f"frame-{i}.ppm"), "rb") as f:
                frames.append(read_ppm(f.read()))
            rgb = frames[-1][2]
            raw = bytearray(len(rgb) // 3 * 4)
            raw[0::4], raw[1::4], raw[2::4] = rgb[2::3], rgb[1::3], rgb[0::3]
            raws.append(os.path.join(work, f"frame-{i}.raw"))
            with open(raws[-1], "wb") as f:
                f.write(raw)
        screen_probes = []
        for i, (width, height, rgb) in enumerate(frames):
            x, y, colour = last_changed(width, height, rgb, frames[i - 1][2] if i else None)
            screen_probes.append((x * SCALE + SCALE // 2, y * SCALE + SCALE // 2, colour))
        # imv's pictures, fitted into its window and centred there.
        pngs, imv_probes, shown = [], [], None
        for name in PICTURES:
            png = os.path.join(work, name.lower().replace(".img", ".png"))
            subprocess.run([convert, os.path.join(pics, name), png], check=True,
                           stdout=subprocess.DEVNULL)
            ppm = png + ".ppm"
            subprocess.run(["convert", png, ppm], check=True)
            with open(ppm, "rb") as f:
                width, height, rgb = read_ppm(f.read())
            left = (WINDOW[0] - width * SCALE) // 2
            top = (WINDOW[1] - height * SCALE) // 2
            canvas = bytearray(WINDOW[0] * WINDOW[1] * 3)
            for y in range(height * SCALE):
                row = rgb[3 * width * (y // SCALE):3 * width * (y // SCALE + 1)]
                line = bytes(b for k in range(width) for b in row[3 * k:3 * k + 3] * SCALE)
                at = 3 * ((top + y) * WINDOW[0] + left)
                canvas[at:at + len(line)] = line
            x, y, colour = last_changed(WINDOW[0], WINDOW[1], canvas, shown)
            imv_probes.append((x, y, colour))
            pngs.append(png)
            shown = canvas
        with SwaySession(1920, 1200) as session:
            def env(backend=None):
                return dict(session.env, TARVENOX_BACKEND=backend) if backend else session.env
            programs = {
                "native": ([viewer, *PICTURES], env("wayland"), screen_probes, "Return"),
                "bare": ([bare, str(SCALE), *raws], env(), screen_probes, "Return"),
                "imv": ([imv, "-s", "full", "-u", "nearest_neighbour", "-b", "000000", *pngs],
                        env(), imv_probes, "Right"),
                "sdl": ([viewer, *PICTURES], env("sdl"), screen_probes, "Return"),
            }
            names = list(programs)
            results = {name: [] for name in names}
            for name in names:  # warm-up
                run_once(session, programs[name], pics)
            for round_ in range(a.runs):
                order = names[round_ % len(names):] + names[:round_ % len(names)]
                for name in order:
                    results[name].append(run_once(session, programs[name], pics))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    def median(name, i):
        return statistics.median(r[i] for r in results[name])

    print(f"on a headless sway 1920x1200, a 1280x960 window at scale 2, CARD.IMG then "
          f"SUNSET.IMG; medians of {a.runs} interleaved warm runs")
    for name in names:
        print(f"  {name:7} first {median(name, 0):7.1f} ms ({median(name, 0) / median('bare', 0):5.2f}x"
              f" bare)  next {median(name, 1):7.1f} ms ({median(name, 1) / median('bare', 1):5.2f}x"
              f" bare)  peak RSS {median(name, 2) / 1024:6.1f} MB  wake-ups/s {median(name, 3):.0f}")
    for name in names:
        print(f"figure: wayland_native {name} first_ms={median(name, 0):.2f} "
              f"next_ms={median(name, 1):.2f} rss_kb={median(name, 2):.0f} "
              f"wakeups={median(name, 3):.0f} runs={a.runs}")


if __name__ == "__main__":
    main()
