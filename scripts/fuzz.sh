#!/usr/bin/env bash
# Fuzzes the targets of fuzz/targets.txt (all, or those named) for FUZZ_MINUTES each, after
# replaying their seeds and past findings; with --replay, only replays them (scripts/test.sh
# does that on every run). The targets are built in the clang tree of the fuzz preset, the one
# scripts/build_matrix.sh builds. A finding fails the run and is kept in
# fuzz/regressions/<target>/, which every later replay and the test suite's replay tests pick up.
# Run it before a release and after touching a reader of outside input.
#   scripts/fuzz.sh [--replay] [target...]
#   FUZZ_MINUTES   minutes of fuzzing a target (default 5)
#   FUZZ_JOBS      targets fuzzed at once (default: the number of cores)
#   FUZZ_BUILD     the build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
root=$(pwd)
replay_only=false
if [ "${1:-}" = --replay ]; then
  replay_only=true
  shift
fi
minutes=${FUZZ_MINUTES:-5}
parallel=${FUZZ_JOBS:-$(nproc)}
build=${FUZZ_BUILD:-build-fuzz}
[[ $build = /* ]] || build=$root/$build

declare -A max_len
targets=()
while read -r name longest _libraries; do
  max_len[$name]=$longest
  targets+=("$name")
done < <(grep '^[a-z]' fuzz/targets.txt)
if [ $# -gt 0 ]; then
  for name in "$@"; do
    [ -n "${max_len[$name]:-}" ] || { echo "fuzz: no target $name in fuzz/targets.txt" >&2; exit 2; }
  done
  targets=("$@")
fi

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# One target: its replay, then (unless replaying only) its timed run; the log in the build.
fuzz_one() {
  local target=$1
  local binary=$build/fuzz/fuzz_$target
  local seeds=$root/fuzz/seeds/$target
  local regressions=$root/fuzz/regressions/$target
  local corpus=$build/corpus/$target
  local log=$build/fuzz_$target.log
  mkdir -p "$corpus" "$regressions"
  local options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$regressions/" -max_len="${max_len[$target]}")
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  if ! "$binary" "${options[@]}" -runs=0 "$seeds" "$regressions" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz $target: a seed or past finding fails"
    return 1
  fi
  if $replay_only; then
    echo "fuzz $target: seeds and past findings replayed"
    return 0
  fi
  # The corpus comes first: new inputs go there, never into the repository's seeds.
  if ! "$binary" "${options[@]}" -max_total_time=$((minutes * 60)) "$corpus" "$seeds" \
       >>"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz $target: a finding, kept in fuzz/regressions/$target/"
    return 1
  fi
  local runs cov
  runs=$(grep -o 'number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  echo "fuzz $target: ${runs:-?} runs in $minutes min, ${cov:-no coverage line}"
}

failed=0
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

if [ "$failed" -ne 0 ]; then
  echo "fuzz: a target failed; see the lines above and fuzz/regressions/" >&2
  exit 1
fi
