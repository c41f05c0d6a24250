#!/usr/bin/env python3
"""The viewer's X11 display beside a bare XCB program (bench/bare_xcb.c), on three kinds of X
server: Xvfb with MIT-SHM; Xvfb without it (`-extension MIT-SHM`); and Xvfb reached over TCP
(`-listen tcp`, DISPLAY=localhost:N), where no shared memory can reach the server.

Both sides show the same pixels in a window of the same size at the same scale: the viewer its
640x480 screen, bare_xcb the very frames the viewer shows (rendered headless by render_frames,
as raw 32-bit pixels it reads from a file after its exec, as the viewer reads its picture).

  start:  from the exec until the first picture (CARD.IMG, 640x204, at the window's top left)
          shows at its 24 probed pixels (bench/first_pixel, the detector of startup_time.sh);
  paging: from Return pressed through XTEST until the probed pixels of the next picture show
          (bench/screen_probe, as in paging_time.py); the viewer pages through CARD.IMG and
          SUNSET.IMG in turns, bare_xcb between the two frames the viewer shows for them.

  version: the program's start alone, `--version` from the spawn until the process has ended,
          beside bare_xcb --version (a C program linked with libxcb, printing a line).

Runs interleaved, the order turned every round; medians over all runs (paging: over every page
of every run). Pin it to cores with taskset to compare like for like (bench/figures.sh does).

  bench/bare_time.py [--build DIR] [--runs N] [--paging-runs N] [--version-runs N]
                     [--screens LIST]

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

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(ROOT, "tools", "python"))
sys.path.insert(0, os.path.join(ROOT, "tests", "python"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from built_program import built  # noqa: E402  (tools/python)
from xserver import XServer  # noqa: E402  (tests/python)
from paging_time import (ScreenProbe, find_window, picture_size, probes_for,  # noqa: E402
                         wait_until)

PAGES = 20
SOURCES = [("CARD.IMG", None), ("SUNSET.IMG", "SUNSET.PAL")]
# Each server: its arguments, and whether it is reached over TCP.
SERVERS = {"shm": ([], False), "noshm": (["-extension", "MIT-SHM"], False),
           "tcp": (["-listen", "tcp"], True)}
# Each screen with the scale the viewer's window takes on it, and the servers tried there.
SCREENS = {"1920x1200": ((1920, 1200), 2, ["shm", "noshm", "tcp"]),
           "800x600": ((800, 600), 1, ["shm", "noshm", "tcp"])}
PROGRAMS = ["x11", "bare"]


def prepare(build, work):
    """The pictures, the frames the viewer shows for them, as PPM and as raw 32-bit pixels, and
    the first picture as the detector's PPM."""
    pics = os.path.join(work, "pics")
    os.makedirs(pics)
    samples = os.path.join(ROOT, "samples")
    for i in range(PAGES + 1):
        picture, palette = SOURCES[i % len(SOURCES)]
        shutil.copy(os.path.join(samples, picture), os.path.join(pics, f"P{i:03d}.IMG"))
        if palette:
            shutil.copy(os.path.join(samples, palette), os.path.join(pics, f"P{i:03d}.PAL"))
    out = os.path.join(work, "frames")
    os.makedirs(out)
    subprocess.run([built(build, "render_frames"), out, ",".join(["enter"] * PAGES), "*.IMG"],
                   cwd=pics, check=True, stdout=subprocess.DEVNULL)
    frames = []
    for i in range(PAGES + 1):
        with open(os.path.join(out, f"frame-{i}.ppm"), "rb") as f:
            _magic, size, _maxval, rgb = f.read().split(b"\n", 3)
        if size.split() != [b"640", b"480"]:
            sys.exit(f"bare_time: frame {i} is {size.decode()}, not 640x480")
        frames.append((640, rgb))
    raws = []
    for i in range(len(SOURCES)):
        rgb = frames[i][1]
        raw = bytearray(len(rgb) // 3 * 4)
        raw[0::4], raw[1::4], raw[2::4] = rgb[2::3], rgb[1::3], rgb[0::3]
        raws.append(os.path.join(work, f"frame-{i}.raw"))
        with open(raws[-1], "wb") as f:
            f.write(raw)
    sizes = [picture_size(os.path.join(pics, f"P{i:03d}.IMG")) for i in range(PAGES + 1)]
    width, height = sizes[0]
    first = os.path.join(work, "first.ppm")
    with open(first, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(b"".join(frames[0][1][3 * 640 * y:3 * (640 * y + width)] for y in range(height)))
    return pics, frames, sizes, raws, first


def command(program, viewer, bare, scale, raws, pictures):
    if program == "x11":
        return [viewer, *pictures]
    return [bare, str(scale), *raws]


def start_once(detector, first, scale, args, cwd, env):
    result = subprocess.run([detector, first, str(scale), "0", "--", *args], cwd=cwd, env=env,
                            capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise RuntimeError(f"first_pixel {' '.join(args)}: {result.stderr.strip()}")
    return int(result.stdout.split()[0]) / 1000


def pages_once(x, probe, args, cwd, env, title, looks, scale):
    process = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window = find_window(x, lambda: x.find_windows(title), process)
        left, top = x.geometry(window)[:2]
        placed = [probe.looks((left, top), probes, scale) for probes in looks]
        wait_until(lambda: probe.shows(placed[0]), process)
        x.focus(window)
        times = []
        for i in range(1, PAGES + 1):
            pressed = time.monotonic()
            x.press("Return")
            wait_until(lambda: probe.shows(placed[i]), process)
            times.append(time.monotonic() - pressed)
        return times
    finally:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def version_times(tools, runs):
    """Median milliseconds from spawn to end of `--version`, for the viewer and bare_xcb."""
    viewer, bare, _detector = tools
    devnull = os.open(os.devnull, os.O_WRONLY)
    times = {p: [] for p in PROGRAMS}

    def once(program):
        argv = [viewer if program == "x11" else bare, "--version"]
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
        _pid, status = os.waitpid(pid, 0)
        if status != 0:
            raise RuntimeError(f"{argv[0]} --version: status {status}")
        return (time.perf_counter() - start) * 1000

    for program in PROGRAMS:
        once(program)
    for round_number in range(runs):
        turn = round_number % len(PROGRAMS)
        for program in PROGRAMS[turn:] + PROGRAMS[:turn]:
            times[program].append(once(program))
    os.close(devnull)
    return [f"figure: version program={p} ms={statistics.median(times[p]):.3f} runs={runs}"
            for p in PROGRAMS]


def run_server(options, tools, data, screen, scale, server):
    viewer, bare, detector = tools
    pics, frames, sizes, raws, first = data
    arguments, tcp = SERVERS[server]
    pictures = sorted(n for n in os.listdir(pics) if n.endswith(".IMG"))
    looks = [probes_for(frames, sizes, i) for i in range(PAGES + 1)]
    starts = {p: [] for p in PROGRAMS}
    pages = {p: [] for p in PROGRAMS}
    with XServer(*screen, ["-br", *arguments]) as x:
        probe = ScreenProbe(options.build, x.display)
        env = dict(x.env, TARVENOX_BACKEND="x11")
        if tcp:
            env["DISPLAY"] = "localhost" + x.display
        titles = {"x11": "TARVENOX( - [^ ]+)?", "bare": "bare_xcb"}
        for round_number in range(max(options.runs, options.paging_runs)):
            turn = round_number % len(PROGRAMS)
            order = PROGRAMS[turn:] + PROGRAMS[:turn]
            for program in order:
                args = command(program, viewer, bare, scale, raws, pictures[:1])
                if round_number < options.runs:
                    starts[program].append(start_once(detector, first, scale, args, pics, env))
            for program in order:
                args = command(program, viewer, bare, scale, raws, pictures)
                if round_number < options.paging_runs:
                    pages[program] += pages_once(x, probe, args, pics, env, titles[program],
                                                 looks, scale)
        probe.close()
    figures = []
    for program in PROGRAMS:
        start = statistics.median(starts[program])
        page = statistics.median(pages[program]) * 1000
        figures.append(f"figure: bare screen={screen[0]}x{screen[1]} scale={scale} "
                       f"server={server} program={program} start_ms={start:.3f} "
                       f"page_ms={page:.3f} runs={options.runs} "
                       f"paging_runs={options.paging_runs} pages={PAGES}")
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=25)
    parser.add_argument("--paging-runs", type=int, default=5)
    parser.add_argument("--version-runs", type=int, default=201)
    parser.add_argument("--screens", default=",".join(SCREENS),
                        help="which screens, of " + ", ".join(SCREENS))
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    tools = (built(options.build, "tarvenox"), built(options.build, "bare_xcb"),
             built(options.build, "first_pixel"))
    work = tempfile.mkdtemp(prefix="bare-time-")
    figures = version_times(tools, options.version_runs)
    try:
        data = prepare(options.build, work)
        for screen_name in options.screens.split(","):
            screen, scale, servers = SCREENS[screen_name]
            for server in servers:
                figures += run_server(options, tools, data, screen, scale, server)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{'screen':10} {'server':6} {'program':8} {'start':>10} {'page':>10}")
    for line in figures:
        if line.split()[1] != "bare":
            continue
        f = dict(kv.split("=") for kv in line.split()[2:])
        print(f"{f['screen']:10} {f['server']:6} {f['program']:8} {float(f['start_ms']):7.2f} ms"
              f" {float(f['page_ms']):7.3f} ms")
    print("\n".join(figures))


if __name__ == "__main__":
    main()
