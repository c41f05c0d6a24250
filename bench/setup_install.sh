#!/usr/bin/env bash
# What scripts/setup.sh costs on a fresh Debian 12 root: for each set, runs interleaved, each in
# a chroot of its own made from one debootstrap'd minbase root with this machine's apt sources,
# the script's wall time (its apt-get update included), the packages dpkg has installed beyond the
# root's own, and what the root grew by (apt's lists and its cache of downloaded files left out).
# Then, in the last build-set chroot, the demo's path: the release preset configured and the
# viewer built from a clean tree at -j6, timed, and the rest of the release build.
# Needs root and debootstrap.   usage: bench/setup_install.sh [RUNS] [WORKDIR]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
work=${2:-/tmp/setup-install}
[ "$(id -u)" -eq 0 ] || {
  echo "setup_install: run as root (debootstrap and chroot)" >&2
  exit 1
}

# The mirror this machine's apt already uses, so that nothing here names one.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
  grep -v security | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $0 !~ /security/ { print $2; exit }' \
  /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || {
  echo "setup_install: no mirror in this machine's apt sources" >&2
  exit 1
}

mkdir -p "$work"
base=$work/base
if [ ! -x "$base/usr/bin/apt-get" ]; then
  rm -rf "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work/debootstrap.log"
fi

in_root() { chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "${@:2}"; }
# shellcheck disable=SC2016 # dpkg's field, not the shell's
installed() { in_root "$1" dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'; }
kib() { du -sxk --exclude=./var/cache/apt --exclude=./var/lib/apt/lists --exclude=./src "$1" | cut -f1; }
mounted=()
cleanup() { for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done; }
trap cleanup EXIT

fresh_root() {
  rm -rf "$1"
  mkdir -p "$1"
  cp -a "$base/." "$1"
  cp /etc/resolv.conf "$1/etc/resolv.conf"
  if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
    rm -f "$1/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/*.sources "$1/etc/apt/sources.list.d/"
  else
    cp /etc/apt/sources.list "$1/etc/apt/sources.list"
  fi
  mkdir -p "$1/src/tarvenox"
  git archive HEAD | tar -x -C "$1/src/tarvenox"
  mount --bind /proc "$1/proc"
  mounted+=("$1/proc")
}

results=$work/results.tsv
printf 'set\trun\tseconds\tinstalled\tdisk_mb\n' >"$results"
for run in $(seq "$runs"); do
  for set in build all; do
    root=$work/root-$set
    fresh_root "$root"
    before=$(installed "$root")
    size=$(kib "$root")
    arg=()
    [ "$set" = build ] && arg=(build)
    start=$EPOCHREALTIME
    in_root "$root" bash /src/tarvenox/scripts/setup.sh "${arg[@]}" >"$work/log-$set-$run" 2>&1
    end=$EPOCHREALTIME
    printf '%s\t%s\t%.1f\t%d\t%d\n' "$set" "$run" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" \
      $(($(installed "$root") - before)) $((($(kib "$root") - size) / 1024)) | tee -a "$results"
    umount "$root/proc"
  done
done

# The demo's path in the build set's root: nothing left to install, then the release preset.
root=$work/root-build
mount --bind /proc "$root/proc"
# shellcheck disable=SC2016 # expanded by the chroot's shell
in_root "$root" bash -c 'cd /src/tarvenox && bash scripts/setup.sh build &&
  for i in 1 2 3; do
    rm -rf build-release && cmake --preset release >/dev/null &&
    start=$EPOCHREALTIME && cmake --build --preset release --target tarvenox -j6 >/dev/null &&
    echo "viewer build $i: $start $EPOCHREALTIME"
  done && cmake --build --preset release -j6 >/dev/null && echo "release build: done"' |
  awk '/viewer build/ { printf "%s %s %s %.1f s\n", $1, $2, $3, $5 - $4; next } { print }'
