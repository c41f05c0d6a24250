#!/usr/bin/env bash
# Time from start to the first presented frame under Xvfb, beside feh showing a 640x480 PNG in
# the same run. Goal: the viewer's median at most 1.5x feh's.
#
# The viewer is timed from its launch to the moment its first frame has gone to the X server:
# a small shim, preloaded by this script only, wraps SDL's present calls, notes the time when
# the first one returns and ends the process there. feh is timed from launch to exit, with
# `--on-last-slide quit -D 0.001`, so its time holds its first frame and a little more.
#
#   bench/startup_time.sh [viewer binary] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."

viewer=$(realpath "${1:-build/viewer/tarvenox}")
runs=${2:-25}
for tool in Xvfb feh convert cc xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "startup_time: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
[ -x "$viewer" ] || { echo "startup_time: no viewer at $viewer (build it first)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/first_present.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void Presented(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  FILE* out = fopen(getenv("FIRST_PRESENT_FILE"), "w");
  if (out) {
    fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fclose(out);
  }
  _exit(0);
}

int SDL_UpdateWindowSurface(void* window) {
  int (*real)(void*) = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  real(window);
  Presented();
  return 0;
}

void SDL_RenderPresent(void* renderer) {
  void (*real)(void*) = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  Presented();
}
EOF
cc -O2 -shared -fPIC -o "$work/first_present.so" "$work/first_present.c" -ldl

mkdir "$work/pics"
cp samples/MANDEL.IMG "$work/pics/"
convert -size 640x480 gradient:navy-orange -depth 8 "PNG24:$work/x.png"

# A display of our own, kept across runs as a desktop's is.
display_number=
for n in $(seq 70 89); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display_number=$n; break; fi
done
[ -n "$display_number" ] || { echo "startup_time: no free X display" >&2; exit 1; }
Xvfb ":$display_number" -screen 0 1920x1080x24 -noreset >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || { echo "startup_time: Xvfb did not start" >&2; exit 1; }

now_ns() { date +%s%N; }

viewer_run() {
  rm -f "$work/presented"
  local start
  start=$(now_ns)
  (cd "$work" && FIRST_PRESENT_FILE="$work/presented" LD_PRELOAD="$work/first_present.so" \
    timeout 10 "$viewer" 'pics/*.img' >/dev/null 2>&1) || true
  [ -s "$work/presented" ] || { echo "startup_time: the viewer presented no frame" >&2; exit 1; }
  echo $(( ($(cat "$work/presented") - start) / 1000 ))
}

feh_run() {
  local start end
  start=$(now_ns)
  timeout 10 feh --on-last-slide quit -D 0.001 "$work/x.png" >/dev/null 2>&1 || true
  end=$(now_ns)
  echo $(( (end - start) / 1000 ))
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Warm the file cache and the server, then alternate so that both see the same machine.
for _ in 1 2 3; do viewer_run >/dev/null; feh_run >/dev/null; done
: >"$work/viewer.us"
: >"$work/feh.us"
for _ in $(seq "$runs"); do
  viewer_run >>"$work/viewer.us"
  feh_run >>"$work/feh.us"
done

viewer_median=$(median <"$work/viewer.us")
feh_median=$(median <"$work/feh.us")
awk -v v="$viewer_median" -v f="$feh_median" -v n="$runs" 'BEGIN {
  printf "start to first frame under Xvfb 1920x1080, median of %d runs each\n", n
  printf "  tarvenox (1280x960 window)  %7.1f ms\n", v / 1000
  printf "  feh (640x480 PNG)           %7.1f ms\n", f / 1000
  printf "  ratio                       %7.2fx (goal: at most 1.50x)\n", v / f
}'
