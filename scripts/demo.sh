#!/usr/bin/env bash
# Builds the viewer and shows the bundled sample pictures: Space or Enter for the next one,
# Left for the one before, q or Esc to end. Extra arguments go to the viewer, e.g. `scripts/demo.sh /e` for the EGA screen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target tarvenox
echo "Space or Enter: next picture; Left: the one before; q or Esc: end."
exec build/program/tarvenox 'samples/*.img' "$@"
