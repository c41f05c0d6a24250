#!/usr/bin/env python3
"""A folder of photo-like images converted at once: one conversion at a time (-j 1) against
one on every core the process may use (the default), the same 200 files into the same kind
of empty directory, whole processes, interleaved, the order turned every round.

  convert_batch.py [--build build] [--runs 5] [--files 200]

The images come from tools/make_photo at sizes that vary from file to file (the drawing is
of the size, so each is another crop and scale of the scene), all of them bigger than a
picture, converted with --fit. Reported: the median wall time of each side over all rounds,
their ratio, and that ratio against the number of cores (the goal: at least 0.8 of it); the
CPU time of each side beside it (the same work: more of it on all cores is time lost to
sharing), and the load average before the runs, as a shared machine's other work takes cores
from the parallel side only. Pin it with taskset to a set of cores (bench/figures.sh gives it
the three of its window benchmarks): the default then takes as many threads as the set has
cores, and the ratio is weighed against that number. The last line ("figure: ...") is what
bench/figures.sh puts in docs/figures.md.
"""

import argparse
import os
import resource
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--files", type=int, default=200)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    convert = built(build, "tarvenox-convert")
    photo = built(build, "make_photo")
    cores = len(os.sched_getaffinity(0))
    with tempfile.TemporaryDirectory() as work:
        sources = os.path.join(work, "photos")
        os.mkdir(sources)
        names = []
        drawing = []
        for i in range(args.files):
            name = os.path.join(sources, f"photo{i:03}.png")
            width, height = 560 + (i * 37) % 241, 420 + (i * 53) % 181
            # A second each to draw: as many at once as there are cores, before any timing.
            if len(drawing) == cores:
                if drawing.pop(0).wait() != 0:
                    sys.exit("convert_batch: make_photo failed")
            drawing.append(subprocess.Popen([photo, str(width), str(height), name]))
            names.append(name)
        if any(process.wait() != 0 for process in drawing):
            sys.exit("convert_batch: make_photo failed")

        def run(jobs):
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.mkdir(out)
            command = [convert, *names, "--out", out, "--fit"] + (["-j", str(jobs)] if jobs else [])
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            result = subprocess.run(command, capture_output=True, text=True)
            took = time.perf_counter() - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu[jobs].append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
            if result.returncode != 0 or len(os.listdir(out)) != 2 * args.files:
                sys.exit(f"{command[-3:]}: {result.returncode} {result.stderr}")
            return took

        load = os.getloadavg()[0]
        times = {1: [], 0: []}
        cpu = {1: [], 0: []}
        run(0)  # warm: the files and the program in the page cache
        for round_ in range(args.runs):
            for jobs in ((1, 0) if round_ % 2 == 0 else (0, 1)):
                times[jobs].append(run(jobs))
    one, all_ = statistics.median(times[1]), statistics.median(times[0])
    ratio = one / all_
    print(f"{args.files} photos with --fit, {cores} cores, medians of {args.runs} interleaved runs "
          f"(load average {load:.1f} before, others' work included)")
    print(f"-j 1:          {one:7.2f} s, {statistics.median(cpu[1]):6.2f} s of CPU")
    print(f"all cores:     {all_:7.2f} s, {statistics.median(cpu[0]):6.2f} s of CPU")
    print(f"ratio:         {ratio:7.2f}x faster, {ratio / cores:.2f} of the core count "
          f"(goal: at least 0.80)")
    print(f"figure: batch files={args.files} cores={cores} runs={args.runs} one_s={one:.3f} "
          f"all_s={all_:.3f} one_cpu_s={statistics.median(cpu[1]):.3f} "
          f"all_cpu_s={statistics.median(cpu[0]):.3f} ratio={ratio:.3f} "
          f"share={ratio / cores:.3f} load={load:.2f}")


if __name__ == "__main__":
    main()
