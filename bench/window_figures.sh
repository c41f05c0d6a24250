#!/usr/bin/env bash
# The README's table of the window's figures beside feh's, from the benchmarks themselves:
# bench/startup_time.sh (first picture, wake-ups while waiting, peak memory) and
# bench/paging_time.py on the 1920x1200 screen (key to the next picture), both at the viewer's
# scale 2. Prints the table; with --write, puts it into README.md between its markers.
#
#   bench/window_figures.sh [--write] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
write=false
if [ "${1:-}" = --write ]; then write=true; shift; fi
build=$(realpath "${1:-build}")

figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
bench/startup_time.sh "$build" 25 | tee -a /dev/stderr | grep '^figure:' >>"$figures"
python3 bench/paging_time.py --build "$build" --screens 1920x1200 --runs 5 | tee -a /dev/stderr |
  grep '^figure:' >>"$figures"

table=$(awk '
  $1 == "figure:" {
    name = $2
    for (i = 3; i <= NF; ++i) { split($i, kv, "="); value[name, kv[1]] = kv[2] }
  }
  END {
    label["x11"] = "tarvenox, X11 display"; label["sdl"] = "tarvenox, SDL display"; label["feh"] = "feh"
    print "| | first picture | key to next picture | wake-ups/s while waiting | peak RSS |"
    print "|---|---|---|---|---|"
    split("x11 sdl feh", order, " ")
    for (k = 1; k <= 3; ++k) {
      n = order[k]
      first = sprintf("%.1f ms", value[n, "first_ms"])
      page = sprintf("%.2f ms", value[n, "page_ms"])
      rss = sprintf("%.1f MB", value[n, "rss_kb"] / 1024)
      if (n != "feh") {
        first = first sprintf(" (%.2fx feh)", value[n, "first_ms"] / value["feh", "first_ms"])
        page = page sprintf(" (%.2fx)", value[n, "page_ms"] / value["feh", "page_ms"])
        rss = rss sprintf(" (%.2fx)", value[n, "rss_kb"] / value["feh", "rss_kb"])
      }
      printf "| %s | %s | %s | %g | %s |\n", label[n], first, page, value[n, "wakeups"], rss
    }
  }' "$figures")
echo "$table"

if $write; then
  python3 - "$table" <<'PY'
import re
import sys
path = "README.md"
text = open(path).read()
begin, end = "<!-- window figures: bench/window_figures.sh --write -->", "<!-- end of window figures -->"
if begin not in text or end not in text:
    sys.exit("window_figures: README.md has no markers for the table")
head, rest = text.split(begin, 1)
_old, tail = rest.split(end, 1)
open(path, "w").write(head + begin + "\n" + sys.argv[1] + "\n" + end + tail)
PY
  echo "window_figures: README.md updated" >&2
fi
