#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time, after replaying its
# seeds and past findings. A finding fails the run and is kept in fuzz/regressions/<target>/,
# where the replay test of the ordinary build picks it up.
#   FUZZ_SECONDS   seconds of fuzzing per target (default 8; ten targets)
#   FUZZ_BUILD     the build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-8}
build=$root/${FUZZ_BUILD:-build-fuzz}
targets=(show_image bit_image fitted_image load_palette names front_door png_picture
         image_picture picture_png x11_setup x11_replies)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

failed=()
for target in "${targets[@]}"; do
  binary=$build/fuzz/fuzz_$target
  seeds=$root/fuzz/seeds/$target
  regressions=$root/fuzz/regressions/$target
  corpus=$build/corpus/$target
  log=$build/fuzz_$target.log
  mkdir -p "$corpus" "$regressions"
  options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$regressions/")
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  # Pictures run up to 65,521 bytes and a 16-bit count to 65,535: inputs past both, so that the
  # limits are fuzzed (libFuzzer's own guess stops at 4,096 or the largest seed).
  case $target in
    show_image | bit_image | fitted_image | picture_png) options+=(-max_len=70000) ;;
    # A setup's lengths count 4-byte units of 16 bits, a reply's records 16-bit lengths.
    x11_setup | x11_replies) options+=(-max_len=300000) ;;
  esac

  # The corpus comes first: new inputs go there, never into the repository's seeds.
  if ! "$binary" "${options[@]}" -runs=0 "$corpus" "$seeds" "$regressions" >"$log" 2>&1 ||
     ! "$binary" "${options[@]}" -max_total_time="$seconds" "$corpus" "$seeds" >>"$log" 2>&1; then
    failed+=("$target")
    tail -n 40 "$log"
  fi
  runs=$(grep -o 'number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  echo "fuzz $target: ${runs:-?} runs, ${cov:-no coverage line}"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}; see fuzz/regressions/" >&2
  exit 1
fi
