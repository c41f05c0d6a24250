#!/usr/bin/env bash
# Builds with GCC in the Release build type and everything with clang, warnings as errors, and
# fails on any warning left in the log (the linker's too). Build only: the test run covers
# behaviour. Together with what scripts/test.sh builds already, each compiler meets the code
# unoptimised and optimised, where their warnings differ:
#   GCC RelWithDebInfo   build/, the dev preset: everything
#   GCC Debug            build-sanitize/ (sanitizers on): all but the benchmarks
#   GCC Release          here: what the release preset ships (GCC's flow warnings need the
#                        optimiser, which Release runs hardest)
#   clang RelWithDebInfo here, build-fuzz/ (the fuzz preset): everything, the tests and
#                        benchmarks' only clang build, and the libFuzzer targets that
#                        scripts/fuzz.sh replays and runs
# clang's warnings come from its front end at any optimisation, so its other build types, like
# GCC's Debug build without sanitizers, would repeat these warnings at most; one clang tree
# serves the warnings and the fuzzers alike.
# The logs go to build-matrix/; a second run only relinks.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# what, build directory, configure arguments
configs=(
  "g++-Release build-matrix/g++-Release --preset dev -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release -DTARVENOX_TESTS=OFF -DTARVENOX_BENCH=OFF"
  "clang build-fuzz --preset fuzz"
)

for config in "${configs[@]}"; do
  read -r what dir arguments <<<"$config"
  log=build-matrix/$what.log
  mkdir -p build-matrix
  start=$SECONDS
  # shellcheck disable=SC2086 # $arguments holds several words
  if ! { cmake $arguments -B "$dir" && cmake --build "$dir" -j "$jobs"; } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "build matrix: $what failed; the log is $log" >&2
    exit 1
  fi
  if grep -i 'warning' "$log" | grep -v -e '^\[' -e '^--'; then
    echo "build matrix: $what built with a warning; the log is $log" >&2
    exit 1
  fi
  echo "build matrix: $what built without a warning in $((SECONDS - start)) s"
done
