#!/usr/bin/env python3
"""Start-up and paging times of the viewer, on each of its displays, beside feh, on one Xvfb
per screen size, in the same run: 800x600 (the viewer's window at 1x) and 1920x1200 (at 2x).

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

The 100 pictures are the samples over and over, each with its palette. feh shows the same
pictures in a window of the same size at the same scale: each as a PNG in the same colours (made
by tarvenox-convert), zoomed by the viewer's scale without smoothing, in a window of the
viewer's size (640x480 times the scale), where feh centres it and the viewer puts it at the top
left. Every figure ends at the same point on both sides: the probed pixels of the next picture
on screen. Runs of the three
programs alternate, the order turned every round; the figures are medians over all runs (the
pages: over every page of every run). Pin it to cores with taskset to compare like for like on
a shared machine (bench/figures.sh does). The last lines ("figure: ...") are what
bench/figures.sh puts in docs/figures.md.
"""

import argparse
import ctypes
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
from built_program import built  # noqa: E402  (tools/python)
from xserver import XServer  # noqa: E402  (tests/python)

PICTURES = 100
# The viewer's window by its title: "TARVENOX", then "TARVENOX - NAME.EXT" once a picture shows.
TITLE = "TARVENOX( - [^ ]+)?"
# Each screen with the scale the viewer's window takes on it.
SCREENS = {"800x600": ((800, 600), 1), "1920x1200": ((1920, 1200), 2)}
VIEWERS = [("tarvenox (X11)", "x11"), ("tarvenox (SDL)", "sdl")]
KEYS = {"tarvenox (X11)": "x11", "tarvenox (SDL)": "sdl", "feh": "feh"}
SOURCES = [("SUNSET.IMG", "SUNSET.PAL"), ("MANDEL.IMG", "MANDEL.PAL"), ("TOWER.IMG", "TOWER.PAL"),
           ("CARD.IMG", None), ("ICON.IMG", None)]


def make_pictures(build, work):
    convert = built(build, "tarvenox-convert")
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
                        os.path.join(pngs, name + ".png")], check=True, stdout=subprocess.DEVNULL)
    return pics, pngs


def expected_frames(build, pics, work):
    """The frames the viewer shows for the 100 pictures, as (width, rgb)."""
    out = os.path.join(work, "frames")
    os.makedirs(out)
    subprocess.run([built(build, "render_frames"), out, ",".join(["enter"] * (PICTURES - 1)),
                    "*.IMG"], cwd=pics, check=True, stdout=subprocess.DEVNULL)
    frames = []
    for i in range(PICTURES):
        ppm = os.path.join(out, f"frame-{i}.ppm")
        with open(ppm, "rb") as f:
            _magic, size, _maxval, rgb = f.read().split(b"\n", 3)
        if size.split() != [b"640", b"480"]:
            sys.exit(f"paging_time: frame {i} is {size.decode()}, not 640x480")
        frames.append((int(size.split()[0]), rgb))
    return frames


def picture_size(path):
    with open(path, "rb") as f:
        header = f.read(4)
    return header[0] + 256 * header[1] + 1, header[2] + 256 * header[3] + 1


def spread(chosen, count=6):
    """`count` of the candidates, evenly from the first to the last (the picture's top to its
    bottom), so that a picture sent from the top down counts only once it is whole."""
    if len(chosen) <= count:
        return chosen
    return [chosen[k * (len(chosen) - 1) // (count - 1)] for k in range(count)]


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
    return spread(chosen)


def feh_offset(sizes, i, scale):
    """Where feh puts picture i in its window of the viewer's size: in the middle, rounded down."""
    w, h = sizes[i]
    return (640 * scale - w * scale) // 2, (480 * scale - h * scale) // 2


def feh_probes_for(frames, sizes, i, scale):
    """As probes_for, for picture i where feh shows it: up to six pixels inside it that are not
    black and differ from what feh showed there for picture i - 1 (black around a picture)."""
    width, rgb = frames[i]
    w, h = sizes[i]
    left, top = feh_offset(sizes, i, scale)

    def before(px, py):
        if i == 0:
            return None
        x = (left + px * scale + scale // 2 - feh_offset(sizes, i - 1, scale)[0]) // scale
        y = (top + py * scale + scale // 2 - feh_offset(sizes, i - 1, scale)[1]) // scale
        if 0 <= x < sizes[i - 1][0] and 0 <= y < sizes[i - 1][1]:
            k = 3 * (y * frames[i - 1][0] + x)
            return tuple(frames[i - 1][1][k:k + 3])
        return (0, 0, 0)

    chosen = []
    for py in range(h // 16, h, max(1, h // 8)):
        for px in range(w // 16, w, max(1, w // 8)):
            k = 3 * (py * width + px)
            colour = tuple(rgb[k:k + 3])
            if colour != (0, 0, 0) and colour != before(px, py):
                chosen.append((px, py, colour))
    return spread(chosen)


class ScreenProbe:
    """Looks at a few screen pixels in one round trip (bench/screen_probe, through ctypes), so
    that looking costs little next to what is timed; the same for every program."""

    def __init__(self, build, display):
        self.lib = ctypes.CDLL(built(build, "libscreen_probe.so"))
        self.lib.ProbeOpen.restype = ctypes.c_void_p
        self.lib.ProbeOpen.argtypes = [ctypes.c_char_p]
        self.lib.ProbeClose.argtypes = [ctypes.c_void_p]
        self.lib.ProbeShows.argtypes = [ctypes.c_void_p, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(ctypes.c_uint32)]
        self.handle = self.lib.ProbeOpen(display.encode())
        if not self.handle:
            raise RuntimeError(f"cannot connect to {display}")

    def close(self):
        self.lib.ProbeClose(self.handle)

    def looks(self, origin, probes, scale):
        """What shows() needs for one picture's probes in a window at `origin`."""
        left, top = origin
        n = len(probes)
        xs = (ctypes.c_int * n)(*[left + px * scale + scale // 2 for px, _py, _c in probes])
        ys = (ctypes.c_int * n)(*[top + py * scale + scale // 2 for _px, py, _c in probes])
        rgbs = (ctypes.c_uint32 * n)(*[(r << 16) | (g << 8) | b for _x, _y, (r, g, b) in probes])
        return n, xs, ys, rgbs

    def shows(self, look):
        return self.lib.ProbeShows(self.handle, *look) == 1


def wait_until(predicate, process, timeout=10):
    deadline = time.monotonic() + timeout
    while not predicate():
        if process.poll() is not None:
            raise RuntimeError(f"the program ended with {process.returncode}")
        if time.monotonic() > deadline:
            raise RuntimeError("the picture did not appear")


def find_window(x, find, process, timeout=10):
    deadline = time.monotonic() + timeout
    window = None
    while window is None:
        if process.poll() is not None:
            raise RuntimeError(f"the program ended with {process.returncode}")
        if time.monotonic() > deadline:
            raise RuntimeError("the program's window did not appear")
        windows = find()
        window = windows[0] if windows else None
    return window


def measure(x, probe, args, cwd, find, key, all_probes, scale, env):
    """Start-up time, the 99 paging times and the time of the last key until the end."""
    start = time.monotonic()
    process = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window = find_window(x, find, process)
        left, top = x.geometry(window)[:2]
        looks = [probe.looks((left + dx, top + dy), probes, scale)
                 for (dx, dy), probes in all_probes]
        wait_until(lambda: probe.shows(looks[0]), process)
        started = time.monotonic() - start
        x.focus(window)
        pages = []
        for i in range(1, PICTURES):
            pressed = time.monotonic()
            x.press(key)
            wait_until(lambda: probe.shows(looks[i]), process)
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


def burst(x, probe, viewer, pics, first_probes, scale, env):
    process = subprocess.Popen([viewer, "*.IMG"], cwd=pics, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window(x, lambda: x.find_windows(TITLE), process)
        origin = x.geometry(window)[:2]
        look = probe.looks(origin, first_probes, scale)
        wait_until(lambda: probe.shows(look), process)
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


def run_screen(options, viewer, pics, pngs, frames, sizes, screen, scale):
    probes = [probes_for(frames, sizes, i) for i in range(PICTURES)]
    at_top_left = [((0, 0), p) for p in probes]
    centred = [(feh_offset(sizes, i, scale), feh_probes_for(frames, sizes, i, scale))
               for i in range(PICTURES)]
    png_list = sorted(os.path.join(pngs, n) for n in os.listdir(pngs))
    results = {name: [] for name, _backend in VIEWERS}
    results["feh"] = []
    bursts = {name: [] for name, _backend in VIEWERS}
    with XServer(*screen) as x:
        probe = ScreenProbe(options.build, x.display)

        def feh_windows():
            out = x.xdotool("search", "--class", "feh", check=False).stdout
            return [int(w) for w in out.split()]

        feh = ["feh", "--on-last-slide", "quit", "--zoom", str(100 * scale), "--force-aliasing",
               "-B", "black", "-g", f"{640 * scale}x{480 * scale}", *png_list]

        def run(name):
            if name == "feh":
                return measure(x, probe, feh, pngs, feh_windows, "Right", centred, scale, x.env)
            env = dict(x.env, TARVENOX_BACKEND=KEYS[name])
            return measure(x, probe, [viewer, "*.IMG"], pics, lambda: x.find_windows(TITLE),
                           "Return", at_top_left, scale, env)

        order = list(results)
        for round_number in range(options.runs):
            turn = round_number % len(order)
            for name in order[turn:] + order[:turn]:
                results[name].append(run(name))
            for name, backend in VIEWERS:
                env = dict(x.env, TARVENOX_BACKEND=backend)
                bursts[name].append(burst(x, probe, viewer, pics, probes[0], scale, env))
        probe.close()

    ms = 1000
    figures = []
    print(f"{PICTURES} pictures, Xvfb {screen[0]}x{screen[1]}, every program at {scale}x in a "
          f"{640 * scale}x{480 * scale} window, medians of {options.runs} runs")
    print(f"{'':16}{'start':>10}{'page (median)':>15}{'page (mean)':>13}{'99 pages':>11}"
          f"{'last key to end':>17}")
    medians = {}
    for name, runs in results.items():
        start = statistics.median(r[0] for r in runs) * ms
        page_median = statistics.median(p for r in runs for p in r[1]) * ms
        page_mean = statistics.median(statistics.mean(r[1]) for r in runs) * ms
        total = statistics.median(sum(r[1]) for r in runs) * ms
        ending = statistics.median(r[2] for r in runs) * ms
        medians[name] = (start, page_median, total)
        figures.append(f"figure: paging screen={screen[0]}x{screen[1]} scale={scale} "
                       f"program={KEYS[name]} start_ms={start:.2f} page_ms={page_median:.3f} "
                       f"pages_ms={total:.1f} end_ms={ending:.1f} runs={options.runs}")
        print(f"{name:16}{start:7.1f} ms{page_median:12.2f} ms{page_mean:10.2f} ms"
              f"{total:8.0f} ms{ending:14.1f} ms")
    fs, fp, ft = medians["feh"]
    for name, _backend in VIEWERS:
        vs, vp, vt = medians[name]
        print(f"{name + ' / feh':28}{vs / fs:5.2f}x{vp / fp:14.2f}x{'':13}{vt / ft:10.2f}x")
    for name, _backend in VIEWERS:
        total = statistics.median(b[0] for b in bursts[name]) * ms
        lag = statistics.median(b[1] for b in bursts[name]) * ms
        print(f"burst, {name}: 100 Enter keys 4 ms apart to the end in {total:.0f} ms, "
              f"{lag:.1f} ms of it after the last key was sent")
        figures.append(f"figure: burst screen={screen[0]}x{screen[1]} program={KEYS[name]} "
                       f"total_ms={total:.1f} lag_ms={lag:.1f} runs={options.runs}")
    print()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--screens", default=",".join(SCREENS),
                        help="which screens, of " + ", ".join(SCREENS))
    options = parser.parse_args()
    build = options.build = os.path.abspath(options.build)
    viewer = built(build, "tarvenox")

    work = tempfile.mkdtemp(prefix="paging-time-")
    figures = []
    try:
        pics, pngs = make_pictures(build, work)
        frames = expected_frames(build, pics, work)
        sizes = [picture_size(os.path.join(pics, f"P{i:03d}.IMG")) for i in range(PICTURES)]
        for screen_name in options.screens.split(","):
            screen, scale = SCREENS[screen_name]
            figures += run_screen(options, viewer, pics, pngs, frames, sizes, screen, scale)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\n".join(figures))


if __name__ == "__main__":
    main()
