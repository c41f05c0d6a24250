#!/usr/bin/env bash
# Start-up and paging times of the viewer beside feh under Xvfb, measured in the same run.
# BUILD names the build directory (default build); extra arguments go to paging_time.py,
# e.g. --runs 9.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cmake --preset dev -B "$build" >/dev/null
cmake --build "$build" --target tarvenox tarvenox_sdl_module render_frames \
  screen_probe >/dev/null
# The X-server helper it shares with the end-to-end tests.
export PYTHONPATH=$PWD/tests/python:$PWD/tools/python${PYTHONPATH:+:$PYTHONPATH}
exec python3 bench/paging_time.py --build "$build" "$@"
