#!/usr/bin/env bash
# Builds and runs the whole test suite: once as released, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; fuzzes briefly; then builds in Release with GCC and with clang.
# Warnings are errors throughout (the presets turn TARVENOX_WERROR on).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

# A short fuzzing run of every target (it needs clang).
if command -v clang++ >/dev/null; then bash scripts/fuzz.sh; fi

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

bash scripts/build_matrix.sh
