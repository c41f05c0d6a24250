#!/usr/bin/env bash
# Installs, only when missing, every Debian package that building, testing and the end-to-end
# tests need. Works as root, or through sudo for another user.
set -euo pipefail

packages=(
  build-essential git cmake ninja-build pkg-config clang clang-format libclang-rt-dev
  libsdl2-dev libx11-dev libsdl2-image-dev zlib1g-dev libpng-dev libcli11-dev libimagequant-dev
  libjpeg62-turbo-dev libwebp-dev libgif-dev libtiff-dev liblcms2-dev libvips-dev
  libxcb1-dev libxcb-shm0-dev libxcb-xkb-dev libxcb-render0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  shared-mime-info libglib2.0-bin xdg-utils tumbler dbus-daemon dbus-bin
  console-setup-linux libchafa-dev
  xvfb xterm xdotool libxtst6 x11-apps x11-utils imagemagick feh pngquant strace python3 groff-base
  fonts-dejavu-core time webp
  desktop-file-utils dpkg-dev file lintian appstream
  sway grim wtype imv kitty libgl1-mesa-dri
)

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
