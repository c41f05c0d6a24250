#!/usr/bin/env python3
"""How long the viewer takes to say it has no screen where DISPLAY names no X server at all,
beside `--version` from the same binary: both from the spawn until the process has ended, on
the same picture directory, runs interleaved, the order turned every round, medians over all
runs. The ratio is the figure ("within 3x --version" is the aim).

  bench/dead_display_time.py [--build DIR] [--runs N]
"""

import argparse
import os
import socket
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = os.path.join(ROOT, "samples")


def free_display():
    """A display number no server listens on (its abstract socket is free)."""
    for number in range(600, 700):
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            probe.connect(f"\0/tmp/.X11-unix/X{number}")
        except OSError:
            if not os.path.exists(f"/tmp/.X11-unix/X{number}"):
                return f":{number}"
        finally:
            probe.close()
    sys.exit("no free display number")


def timed(command, env):
    start = time.perf_counter()
    subprocess.run(command, cwd=SAMPLES, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=60)
    options = parser.parse_args()
    viewer = os.path.join(options.build, "program", "tarvenox")
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "TARVENOX_BACKEND", "SDL_VIDEODRIVER")}
    env["DISPLAY"] = free_display()
    sides = {"dead DISPLAY": [viewer, "CARD.IMG"], "--version": [viewer, "--version"]}
    times = {name: [] for name in sides}
    for run in range(options.runs):
        order = list(sides) if run % 2 == 0 else list(reversed(sides))
        for name in order:
            times[name].append(timed(sides[name], env))
    medians = {name: statistics.median(values) * 1000 for name, values in times.items()}
    for name, median in medians.items():
        print(f"{name}: median {median:.2f} ms over {options.runs} runs")
    print(f"figure: dead DISPLAY {medians['dead DISPLAY']:.2f} ms, --version "
          f"{medians['--version']:.2f} ms, ratio "
          f"{medians['dead DISPLAY'] / medians['--version']:.2f}x")


if __name__ == "__main__":
    main()
