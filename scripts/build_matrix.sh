#!/usr/bin/env bash
# Builds with GCC and with clang in the Release build type, warnings as errors, and fails on
# any warning left in the log (the linker's too). Build only: the test run covers behaviour.
# Together with what scripts/test.sh builds already, each compiler meets the code unoptimised
# and optimised, where their warnings differ:
#   GCC RelWithDebInfo   build/, the dev preset: everything
#   GCC Debug            build-sanitize/ (sanitizers on): all but the benchmarks
#   GCC Release          here: what the release preset ships (GCC's flow warnings need the
#                        optimiser, which Release runs hardest)
#   clang Release        here: everything, the tests and benchmarks' only clang build
#   clang                build-fuzz/ (RelWithDebInfo, libFuzzer): the fuzz targets
# clang's warnings come from its front end at any optimisation, so its other build types, like
# GCC's Debug build without sanitizers, would repeat these warnings at most; they took most of
# scripts/test.sh's time.
# The builds go to build-matrix/<compiler>-<type>/, so that a second run only relinks.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# compiler, build type, extra cache settings
configs=(
  "g++ Release -DTARVENOX_TESTS=OFF -DTARVENOX_BENCH=OFF"
  "clang++ Release"
)

for config in "${configs[@]}"; do
  read -r compiler type extra <<<"$config"
  dir=build-matrix/$compiler-$type
  log=$dir.log
  mkdir -p build-matrix
  start=$SECONDS
  # shellcheck disable=SC2086 # $extra holds zero or more words
  if ! { cmake --preset dev -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE="$type" \
           $extra && cmake --build "$dir" -j "$jobs"; } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "build matrix: $compiler $type failed; the log is $log" >&2
    exit 1
  fi
  if grep -i 'warning' "$log" | grep -v -e '^\[' -e '^--'; then
    echo "build matrix: $compiler $type built with a warning; the log is $log" >&2
    exit 1
  fi
  echo "build matrix: $compiler $type ${extra:+($extra) }built without a warning in $((SECONDS - start)) s"
done
