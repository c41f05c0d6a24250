#!/usr/bin/env bash
# Installs, only when missing, the Debian packages a set of work needs. Works as root, or
# through sudo for another user.
#
#   scripts/setup.sh build   building and running the viewer and its companions (the demo)
#   scripts/setup.sh         that and what the tests, benchmarks and packaging checks add
set -euo pipefail

# Building and running: the compiler and build tools, the window and terminal libraries, the
# converter's formats, and the console font the emulated adapter's text is drawn in.
build_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libx11-dev libxcb1-dev libxcb-shm0-dev libxcb-xkb-dev libchafa-dev
  libwayland-dev wayland-protocols libxkbcommon-dev libdecor-0-dev
  zlib1g-dev libpng-dev libcli11-dev libimagequant-dev
  libjpeg62-turbo-dev libwebp-dev libgif-dev libtiff-dev liblcms2-dev
  console-setup-linux
)
# What the tests add: the test and benchmark libraries, the programs the end-to-end tests meet
# (X servers, terminals, a Wayland compositor, the desktop's own tools, the package checks) and
# the ones the figures are measured against, and photos from outside the project to weigh them on.
test_packages=(
  git clang clang-format libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsdl2-image-dev libxcb-render0-dev libvips-dev
  shared-mime-info libglib2.0-bin xdg-utils tumbler libgdk-pixbuf2.0-bin dbus-daemon dbus-bin
  xvfb xterm xdotool libxtst6 x11-apps x11-utils imagemagick feh pngquant strace python3 groff-base
  fonts-dejavu-core time webp python3-skimage
  desktop-file-utils dpkg-dev file lintian appstream
  sway grim wtype imv kitty libgl1-mesa-dri libdecor-0-plugin-1-cairo
)

case "${1:-all}" in
  build) packages=("${build_packages[@]}") ;;
  all) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [build]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "setup: these packages are missing and neither root nor sudo is at hand: ${missing[*]}" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
