#!/usr/bin/env bash
# Time from exec to the first correct picture on screen, beside feh, under one Xvfb of 1920x1200.
# Every program shows the same picture in a window of the same size at the same scale: the viewer
# shows CARD.IMG (640x204) on its 640x480 screen, scaled twice into a 1280x960 window (the
# picture at the top left); feh shows the same picture as a PNG in the same colours (made by
# tarvenox-convert), zoomed 200 % without smoothing, in a 1280x960 window (the picture in the
# middle). One detector times them all (bench/first_pixel: it reads the screen back from the X
# server at 24 of the picture's pixels until each shows its colour), so the end point is the
# same: the first moment the whole picture is right, not a process exit. Runs are interleaved,
# warm (the files cached, the server kept running, as a desktop's is), medians over all runs.
# Then, in a few more runs each, how often the program wakes up while it waits for a key, and
# its peak resident memory (the maximum over all runs).
# Goal: the viewer's first picture at most feh's time, its peak memory at most feh's, no
# wake-ups while waiting.
#
#   bench/startup_time.sh [build dir] [runs]
#
# Pin it to cores with taskset to compare like for like on a shared machine (bench/figures.sh
# does). The last lines ("figure: ...") are what bench/figures.sh puts in docs/figures.md.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build}")
runs=${2:-25}
idle_runs=3
# Built programs by target name, wherever the tree puts them (the newest, should a move of a
# target have left an old copy behind).
built() {
  find "$build" -name "$1" -type f -perm -u+x -printf '%T@ %p\n' | sort -n | tail -n 1 |
    cut -d' ' -f2-
}
viewer=$(built tarvenox)
detector=$(built first_pixel)
convert_picture=$(built tarvenox-convert)
for tool in Xvfb feh convert; do
  command -v "$tool" >/dev/null || { echo "startup_time: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
for name in viewer detector convert_picture; do
  [ -n "${!name}" ] || { echo "startup_time: no $name in $build (build it first)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/pics"
cp samples/CARD.IMG "$work/pics/"
"$convert_picture" samples/CARD.IMG "$work/card.png" >/dev/null
convert "$work/card.png" "$work/card.ppm"
# The viewer's window on this screen: its 640x480 screen at scale 2.
scale=2
window=$((640 * scale))x$((480 * scale))

# A display of our own, with a black root so that nothing but a window can match the picture.
mkfifo "$work/display"
exec {display_fd}<>"$work/display"
Xvfb -displayfd "$display_fd" -screen 0 1920x1200x24 -nolisten tcp -noreset -br \
  >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 10 display_number <&"$display_fd" || { echo "startup_time: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display_number"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

programs=(x11 sdl feh)
label() {
  case $1 in
    x11) echo "tarvenox (X11)" ;;
    sdl) echo "tarvenox (SDL)" ;;
    feh) echo "feh" ;;
  esac
}
# One run: first_pixel's line "microseconds wake-ups/s peak-kB".
run_once() {
  local idle_ms=$2
  case $1 in
    x11 | sdl)
      (cd "$work/pics" && TARVENOX_BACKEND=$1 "$detector" "$work/card.ppm" $scale "$idle_ms" -- \
        "$viewer" CARD.IMG) ;;
    feh)
      "$detector" "$work/card.ppm" $scale "$idle_ms" centred -- feh --zoom $((100 * scale)) \
        --force-aliasing -B black -g "$window" "$work/card.png" ;;
  esac
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for _ in 1 2 3; do for p in "${programs[@]}"; do run_once "$p" 0 >/dev/null; done; done
for p in "${programs[@]}"; do : >"$work/$p.runs"; : >"$work/$p.idle"; done
# Interleaved, the order turned every round so that no program always follows the same one.
round=0
for _ in $(seq "$runs"); do
  order=("${programs[@]:round % 3}" "${programs[@]:0:round % 3}")
  for p in "${order[@]}"; do run_once "$p" 0 >>"$work/$p.runs"; done
  round=$((round + 1))
done
for _ in $(seq "$idle_runs"); do
  for p in "${programs[@]}"; do run_once "$p" 2000 >>"$work/$p.idle"; done
done

feh_ms=$(cut -d' ' -f1 "$work/feh.runs" | median | awk '{print $1 / 1000}')
feh_rss=$(cat "$work/feh.runs" "$work/feh.idle" | cut -d' ' -f3 | sort -n | tail -1)
echo "exec to the whole picture on screen, Xvfb 1920x1200, a $window window at scale $scale for"
echo "every program, CARD.IMG (640x204), medians of $runs interleaved warm runs"
printf "  %-16s %9s %9s %12s %10s %9s\n" "" "first" "vs feh" "wake-ups/s" "peak RSS" "vs feh"
for p in "${programs[@]}"; do
  ms=$(cut -d' ' -f1 "$work/$p.runs" | median | awk '{print $1 / 1000}')
  wakeups=$(cut -d' ' -f2 "$work/$p.idle" | median)
  rss=$(cat "$work/$p.runs" "$work/$p.idle" | cut -d' ' -f3 | sort -n | tail -1)
  awk -v name="$(label "$p")" -v ms="$ms" -v f="$feh_ms" -v w="$wakeups" -v rss="$rss" -v frss="$feh_rss" \
    'BEGIN { printf "  %-16s %6.1f ms %8.2fx %12.1f %7.1f MB %8.2fx\n", name, ms, ms / f, w, rss / 1024, rss / frss }'
  echo "figure: start $p first_ms=$ms wakeups=$wakeups rss_kb=$rss runs=$runs idle_runs=$idle_runs" >>"$work/figures"
done
echo "(goals: first picture and peak RSS at most 1.00x feh's, no wake-ups while waiting)"
cat "$work/figures"
