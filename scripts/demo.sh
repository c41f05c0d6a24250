#!/usr/bin/env bash
# Builds the viewer and shows the bundled sample pictures: Enter or PgDn for the next one,
# Esc to end. Extra arguments go to the viewer, e.g. `scripts/demo.sh /e` for the EGA screen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target tarvenox
echo "Enter or PgDn: next picture; Esc: end."
exec build/program/tarvenox 'samples/*.img' "$@"
