#!/usr/bin/env bash
# Installs what the game needs to build, run and test, from Debian's packages.
# Safe to run again: it installs only what is missing.
set -euo pipefail

# libgl1-mesa-dri is only a recommendation of weston, which these installs
# leave out; SDL's Wayland video draws through EGL and needs its software
# driver.
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev libsdl2-ttf-dev
  fonts-ipafont-gothic fluid-soundfont-gm libfluidsynth-dev libmpg123-dev
  fonts-triod-postnaja fonts-national-park fonts-lobster fonts-leckerli-one
  fonts-cherrybomb fonts-quattrocento fonts-klaudia-berenika
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libjpeg-dev
  clang libclang-rt-14-dev
  xvfb xdotool imagemagick libx11-dev libxtst-dev openbox weston libdecor-0-plugin-1-cairo
  libgl1-mesa-dri
  abcmidi fluidsynth lame sox librsvg2-bin fontconfig
  dpkg-dev file man-db desktop-file-utils appstream lintian
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
