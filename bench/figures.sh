#!/usr/bin/env bash
# Every performance figure of the docs, from the benchmarks themselves, into docs/figures.md (a
# whole generated file). Builds what it needs in Release (the dev preset's options, benchmarks
# on, with CMAKE_BUILD_TYPE=Release, in its own build directory), then runs each benchmark like
# for like: the same picture, screen, scale, dithering and end point on both sides of a ratio,
# runs interleaved, medians over all repetitions. Each comparison is pinned with taskset to the
# same cores for both sides: the window benchmarks (X server, program and detector) and the
# converter's folder at once to three, everything else to the first of them. The load average
# before each one goes into the file.
#
#   bench/figures.sh [--quick] [--build DIR] [--cpus LIST] [--out FILE] [--only STEPS]
#
#   --quick       fewer repetitions, and the walk at 10,000 matches only (a few minutes)
#   --build DIR   the build directory (default build-figures)
#   --cpus LIST   the cores for taskset, e.g. 12-14 (default: the last three)
#   --out FILE    default docs/figures.md
#   --only STEPS  only these steps, comma-separated (e.g. convert,convert_batch,decode): the
#                 file then holds their tables alone, so give it another --out. The steps:
#                 startup paging bare wayland wayland_native terminal terminal_kitty
#                 terminal_pty convert
#                 quantiser thumbnailer convert_batch decode background, the Google Benchmark
#                 programs by name, syscalls
#
# Each benchmark runs on its own too: bench/startup_time.sh, bench/paging_time.py,
# bench/bare_time.py, bench/wayland_start.py, bench/wayland_native.py, bench/terminal_xterm.py,
# bench/terminal_paging.py, bench/convert_time.py, bench/quantiser_speed.py,
# bench/thumbnailer_time.py, bench/convert_batch.py, bench/decode_choice.py,
# bench/background_choice.py and the programs in the build's bench folder.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=false
build=build-figures
cpus=
out=docs/figures.md
only=
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=true ;;
    --build) build=$2; shift ;;
    --cpus) cpus=$2; shift ;;
    --out) out=$2; shift ;;
    --only) only=,$2,; shift ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
  shift
done
if [ -n "$only" ] && [ "$out" = docs/figures.md ]; then
  echo "figures: --only writes some tables alone: give it another --out" >&2
  exit 2
fi
cores=$(nproc)
if [ -z "$cpus" ]; then
  cpus=$([ "$cores" -ge 3 ] && echo "$((cores - 3))-$((cores - 1))" || echo "0-$((cores - 1))")
fi
one_cpu=${cpus%%[-,]*}

if $quick; then
  start_runs=7 native_runs=5 paging_runs=1 convert_runs=7 batch_runs=3 repetitions=5 walk_pictures=200
  walk_filter='BM_CheckBesideWalk/10000/|BM_FirstPictureOfABigDirectory/'
else
  start_runs=25 native_runs=15 paging_runs=5 convert_runs=21 batch_runs=5 repetitions=15 walk_pictures=2000
  walk_filter='BM_(CheckBesideWalk|WalkBesideBareLoop|FirstPictureOfABigDirectory)/'
  walk_filter+='|BM_PagesOfABigDirectory/'
fi

for tool in Xvfb xterm xdotool feh convert pngquant taskset python3 sway grim wtype imv-wayland cc \
  pkg-config /usr/bin/time gdk-pixbuf-thumbnailer; do
  command -v "$tool" >/dev/null ||
    { echo "figures: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
# The converter's readers are weighed against libvips, built here against its headers.
pkg-config --exists vips ||
  { echo "figures: libvips-dev is missing (scripts/setup.sh)" >&2; exit 1; }

echo "figures: building in $build (Release)" >&2
cmake --preset dev -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 8 --target tarvenox tarvenox_sdl_module tarvenox_terminal_module \
  tarvenox-convert tarvenox-thumbnailer tarvenox_image_readers_module render_frames \
  convert_quality make_photo first_pixel screen_probe file_walk_bench present_bench \
  x11_upload_bench thumbnail_bench draw_bench show_image_bench walk_memory bare_xcb \
  bare_wl_shm >/dev/null
build=$(realpath "$build")
# Built programs by target name, wherever the tree puts them (the newest, should a move of a
# target have left an old copy behind).
built() {
  find "$build" -name "$1" -type f -perm -u+x -printf '%T@ %p\n' | sort -n | tail -n 1 |
    cut -d' ' -f2-
}

work=$(mktemp -d)
xvfb_pid=
keep_work=false
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  $keep_work || rm -rf "$work"
}
trap cleanup EXIT

# Whether a step is to run: every one, unless --only names some.
wanted() { [ -z "$only" ] || [[ $only == *",$1,"* ]]; }
# Notes the load before a step, then runs it pinned to the given cores, its output kept.
step() {
  local name=$1 where=$2
  shift 2
  wanted "$name" || return 0
  echo "figures: $name" >&2
  echo "meta: load $name $(cut -d' ' -f1-3 /proc/loadavg)" >>"$work/meta"
  taskset -c "$where" "$@" >"$work/$name.out" 2>"$work/$name.err" ||
    { cat "$work/$name.err" >&2; echo "figures: $name failed" >&2; exit 1; }
}
# A Google Benchmark program, repeated and interleaved, its runs kept as JSON.
gbench() {
  local name=$1 where=$2 program
  shift 2
  wanted "$name" || return 0
  program=$(built "$name")
  [ -n "$program" ] || { echo "figures: no $name in $build" >&2; exit 1; }
  step "$name" "$where" "$program" --benchmark_out="$work/$name.json" \
    --benchmark_out_format=json "$@"
}
# Every repetition reported, not only the aggregates: the medians are taken over them.
interleaved=(--benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true
  --benchmark_report_aggregates_only=false)

echo "meta: started $(date -u '+%Y-%m-%d %H:%M UTC')" >>"$work/meta"
export PYTHONDONTWRITEBYTECODE=1
step startup "$cpus" bench/startup_time.sh "$build" "$start_runs"
step paging "$cpus" python3 bench/paging_time.py --build "$build" --runs "$paging_runs"
step bare "$cpus" python3 bench/bare_time.py --build "$build" --runs "$start_runs" \
  --paging-runs "$paging_runs"
step wayland "$cpus" python3 bench/wayland_start.py --build "$build" --runs "$start_runs"
step wayland_native "$cpus" python3 bench/wayland_native.py --build "$build" --runs "$native_runs"
step terminal "$cpus" python3 bench/terminal_xterm.py --build "$build" --runs "$paging_runs"
step terminal_kitty "$cpus" python3 bench/terminal_xterm.py --build "$build" --runs "$paging_runs" \
  --terminal kitty
step terminal_pty "$cpus" python3 bench/terminal_paging.py --build "$build" --runs "$paging_runs"
step convert "$one_cpu" python3 bench/convert_time.py --build "$build" --runs "$convert_runs"
step quantiser "$one_cpu" python3 bench/quantiser_speed.py --build "$build" --runs "$convert_runs"
step thumbnailer "$one_cpu" python3 bench/thumbnailer_time.py --build "$build" \
  --runs "$convert_runs"
# The folder at once on the window benchmarks' cores: its ratio is against their number.
step convert_batch "$cpus" python3 bench/convert_batch.py --build "$build" --runs "$batch_runs"
step decode "$one_cpu" python3 bench/decode_choice.py --build "$build" --runs "$convert_runs"
step background "$one_cpu" python3 bench/background_choice.py --build "$build"
gbench present_bench "$one_cpu" "${interleaved[@]}"
gbench draw_bench "$one_cpu" "${interleaved[@]}"
gbench show_image_bench "$one_cpu" "${interleaved[@]}"
gbench thumbnail_bench "$one_cpu" "${interleaved[@]}"
# Each of these interleaves its two sides itself, iteration by iteration.
gbench file_walk_bench "$one_cpu" --benchmark_filter="$walk_filter"
step walk_memory "$one_cpu" "$(built walk_memory)" "$walk_pictures"
# The system calls of the check a match, counted by strace over 10,000 non-pictures.
if wanted syscalls && command -v strace >/dev/null; then
  echo "figures: system calls" >&2
  mkdir "$work/matches"
  for i in $(seq 0 9999); do printf no >"$work/matches/f$i.dat"; done
  (cd "$work/matches" && strace -f -c -o "$work/syscalls.out" "$(built tarvenox)" --check '*.*' \
    >/dev/null) || true
  rm -rf "$work/matches"
fi

# The upload benchmark needs an X server: one of its own, on the same cores.
if wanted x11_upload_bench; then
  mkfifo "$work/display"
  exec {display_fd}<>"$work/display"
  taskset -c "$cpus" Xvfb -displayfd "$display_fd" -screen 0 1920x1200x24 -nolisten tcp \
    -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 10 display_number <&"$display_fd" ||
    { echo "figures: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$display_number"
  unset WAYLAND_DISPLAY
  gbench x11_upload_bench "$cpus" "${interleaved[@]}"
  kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
fi

echo "meta: ended $(date -u '+%Y-%m-%d %H:%M UTC')" >>"$work/meta"
echo "meta: load end $(cut -d' ' -f1-3 /proc/loadavg)" >>"$work/meta"
mode=$($quick && echo quick || echo full)
if ! python3 bench/figures_tables.py "$work" "$out" --mode "$mode" --cpus "$cpus" \
  --one-cpu "$one_cpu" --repetitions "$repetitions" --walk-pictures "$walk_pictures"; then
  # The measurements took long: keep them for another try at the tables.
  keep_work=true
  echo "figures: the tables failed; the measurements are kept in $work" >&2
  exit 1
fi
echo "figures: wrote $out" >&2
