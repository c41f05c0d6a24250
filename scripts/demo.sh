#!/usr/bin/env bash
# Builds the viewer and shows the bundled sample pictures, with the keys as --help lists them
# from the viewer's key table. Extra arguments go to the viewer, e.g.
# `scripts/demo.sh /e` for the EGA screen. Installs only what building and running need, and
# builds the program alone (the release preset: no tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
cmake --preset release >/dev/null
cmake --build --preset release --target tarvenox
build-release/program/tarvenox --help | sed -n '/^  Keys:/,/full screen\.$/p'
exec build-release/program/tarvenox 'samples/*.img' "$@"
