#!/usr/bin/env bash
# Builds and runs the whole test suite: once as released, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; builds in Release with GCC and everything with clang, and replays
# every fuzz target's seeds and past findings in the clang tree's libFuzzer builds. Timed
# fuzzing is scripts/fuzz.sh's (docs/testing.md says when). Warnings are errors throughout (the
# presets turn TARVENOX_WERROR on).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
# The builds that only look for warnings, and the fuzz replay, need nothing of the test runs:
# they go on beside them, in the time the whole-program tests spend waiting on their programs.
# In a session of their own, so that a failure here ends all of them.
mkdir -p build-matrix
side_log=build-matrix/beside-the-tests.log
setsid bash -c 'bash scripts/build_matrix.sh && bash scripts/fuzz.sh --replay' >"$side_log" 2>&1 &
side=$!
trap 'kill -- -"$side" 2>/dev/null || true' EXIT

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

status=0
wait "$side" || status=$?
cat "$side_log"
trap - EXIT
if [ "$status" -ne 0 ]; then
  echo "test: the build matrix or the fuzz replay failed; see above" >&2
  exit "$status"
fi
