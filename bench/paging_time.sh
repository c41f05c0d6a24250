#!/usr/bin/env bash
# Start-up and paging times of the viewer beside feh under Xvfb, measured in the same run.
# BUILD names the build directory (default build); extra arguments go to paging_time.py,
# e.g. --runs 9.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tarvenox render_frames tarvenox-convert >/dev/null
exec python3 bench/paging_time.py --build "$build" "$@"
