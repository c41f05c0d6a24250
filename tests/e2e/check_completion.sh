#!/usr/bin/env bash
# The bash completion of the three programs, sourced into a plain bash as bash-completion
# would load it, each word completed as readline would ask for it.
#   check_completion.sh <completion dir> <scratch dir>
set -u
completions=$1
scratch=$2
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# complete_line <words...>: COMPREPLY for the last word, joined by spaces and sorted.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  local registration function
  registration=$(complete -p "$1") || return 1
  function=$(sed -n 's/.*-F \([^ ]*\).*/\1/p' <<<"$registration")
  COMPREPLY=()
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

expect() {
  local want=$1
  shift
  local got
  got=$(complete_line "$@")
  [[ $got == "$want" ]] || fail "'$*' completed to '$got', not '$want'"
}

for program in tarvenox tarvenox-convert tarvenox-thumbnailer; do
  # shellcheck source=/dev/null
  source "$completions/$program" || fail "$program's completion does not source"
  # Empty suggestions fall back to the shell's own file names.
  complete -p "$program" | grep -q -- '-o default' || fail "$program: $(complete -p "$program")"
done

rm -rf "$scratch" && mkdir -p "$scratch/sub dir" && cd "$scratch" || exit 1
touch A.PAL b.pal "c d.pal" CARD.IMG photo.png

# The viewer's options are its first word only.
expect "--check" tarvenox --ch
expect "-V" tarvenox -V
expect "" tarvenox CARD.IMG --ch
expect "" tarvenox CARD.IMG

expect "--palette" tarvenox-convert CARD.IMG card.png --pa
expect "--ega" tarvenox-convert --e
# After --palette, palette files in either case and folders, spaces and all.
expect "A.PAL b.pal c d.pal sub dir" tarvenox-convert CARD.IMG card.png --palette ""
expect "" tarvenox-convert photo.png
# Many files: directories after --out, colour names after --background; `-` is a file.
expect "--dos-names" tarvenox-convert photo.png --out d --do
expect "--verbose" tarvenox-convert photo.png --out d --verb
expect "--output" tarvenox-convert photo.png --outp
expect "sub dir" tarvenox-convert photo.png --out ""
expect "white" tarvenox-convert photo.png P.IMG --background wh
expect "" tarvenox-convert photo.png P.IMG --size 3
expect "" tarvenox-convert -

expect "256" tarvenox-thumbnailer -s 2
expect "1024 128" tarvenox-thumbnailer --size 1
expect "--size" tarvenox-thumbnailer --s
expect "-V" tarvenox-thumbnailer -V

if [[ $failures -gt 0 ]]; then
  exit 1
fi
echo "completion: passed"
