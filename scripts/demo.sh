#!/usr/bin/env bash
# Builds the viewer and shows the bundled sample pictures: Space or Enter for the next one,
# Left for the one before, q or Esc to end. Extra arguments go to the viewer, e.g.
# `scripts/demo.sh /e` for the EGA screen. Installs only what building and running need, and
# builds the program alone (the release preset: no tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
cmake --preset release >/dev/null
cmake --build --preset release --target tarvenox
echo "Space or Enter: next picture; Left: the one before; q or Esc: end."
exec build-release/program/tarvenox 'samples/*.img' "$@"
