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
trap 'kill -- -"$side" 2>/dev/null || true; kill "${dev_tests:-}" 2>/dev/null || true' EXIT

# The whole-program tests spend most of their time waiting on their programs and servers, so
# twice as many run as there are cores (the sanitizer run took 223 s on two cores at -j2 and
# 146 s at -j4, with the CPU 44 % idle at -j2).
test_jobs=$((2 * jobs))

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
# The sanitizer build goes on while the first tests run; its output is shown if it fails.
ctest --preset dev -j "$test_jobs" &
dev_tests=$!
cmake --preset sanitize >/dev/null
if ! cmake --build --preset sanitize -j "$jobs" >build-matrix/sanitize-build.log 2>&1; then
  wait "$dev_tests" || true
  tail -n 60 build-matrix/sanitize-build.log
  echo "test: the sanitizer build failed; the log is build-matrix/sanitize-build.log" >&2
  exit 1
fi
# A failing test run does not stop the others: every part's failures are reported.
failed=()
wait "$dev_tests" || failed+=("the tests")
ctest --preset sanitize -j "$test_jobs" || failed+=("the tests under the sanitizers")

wait "$side" || failed+=("the build matrix or the fuzz replay")
cat "$side_log"
trap - EXIT
if [ ${#failed[@]} -gt 0 ]; then
  printf 'test: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
