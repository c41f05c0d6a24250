#!/usr/bin/env bash
# Builds the viewer and shows the bundled sample pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tarvenox
exec build/viewer/tarvenox 'samples/*.img' "$@"
