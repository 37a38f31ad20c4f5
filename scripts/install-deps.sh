#!/usr/bin/env bash
# Installs, from Debian, what the builds and tests need and the machine lacks.
set -euo pipefail
packages=(
  cmake make g++ pkg-config
  googletest libgtest-dev libgmock-dev
  libcli11-dev nlohmann-json3-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth x11-utils xdotool imagemagick
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6
  help2man desktop-file-utils zip unzip librsvg2-bin ccache
  dpkg-dev man-db
  emscripten nodejs node-acorn chromium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The page's tests take playwright-core from npm; Node from elsewhere may bring its own npm.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
