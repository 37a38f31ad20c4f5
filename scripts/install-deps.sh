#!/usr/bin/env bash
# Installs, from Debian, what a job needs and the machine lacks. Each job names
# its set, so that the demo does not wait for the test toolchain:
#   demo      CMake, a compiler and the two header libraries (scripts/demo.sh)
#   packages  the demo's set, Qt 6, the Windows cross compiler and Wine, lintian,
#             and for the Raspberry Pi packages the ARM cross toolchains, the ARM
#             Qt 6 libraries and qemu-user (scripts/package.sh,
#             scripts/check-packages.sh, scripts/arm-tests.sh)
#   tests     the packages' set and the test tools (the test command)
# The packages' and the tests' sets add arm64 and armhf as foreign architectures:
# their libraries must be of the same version as this machine's, so adding them
# may upgrade many of this machine's. The demo's set adds none.
#   scripts/install-deps.sh [demo|packages|tests]   (default: tests)
set -euo pipefail
set_name=${1:-tests}

# python3 makes the translation tables from po/*.po at build time.
demo=(cmake make g++ pkg-config libcli11-dev nlohmann-json3-dev python3)
# The Debian architectures of the Raspberry Pi packages, beside this machine's.
arm_architectures=(arm64 armhf)
packages=(
  "${demo[@]}"
  googletest
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth x11-utils xdotool
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-translations-l10n
  help2man desktop-file-utils zip unzip ccache dpkg-dev man-db lintian file
  emscripten nodejs node-acorn
  crossbuild-essential-arm64 crossbuild-essential-armhf qemu-user-static
  qt6-base-dev:arm64 libqt6svg6:arm64 qt6-base-dev:armhf libqt6svg6:armhf
  # The loader and C/C++ libraries that run the ARM programs under qemu-user.
  libc6:arm64 libstdc++6:arm64 libc6:armhf libstdc++6:armhf
)
tests=(
  "${packages[@]}"
  libgtest-dev libgmock-dev
  imagemagick librsvg2-bin
  clang libclang-rt-14-dev
  chromium
  # The catalogues' checks (xgettext, msgfmt, msgcmp) and the Japanese screenshots.
  gettext fonts-noto-cjk
  # The guest on the real USB serial driver: Debian's kernel, QEMU, a busybox initramfs.
  qemu-system-x86 linux-image-amd64 busybox-static cpio
)
case "$set_name" in
  demo) wanted=("${demo[@]}") ;;
  packages) wanted=("${packages[@]}") ;;
  tests) wanted=("${tests[@]}") ;;
  *)
    echo "usage: $0 [demo|packages|tests]" >&2
    exit 2
    ;;
esac

# The ARM packages' libraries come from Debian for those architectures.
added_architecture=false
if [ "$set_name" != demo ]; then
  for arch in "${arm_architectures[@]}"; do
    [ "$arch" != "$(dpkg --print-architecture)" ] || continue
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      dpkg --add-architecture "$arch"
      added_architecture=true
    fi
  done
fi

missing=()
for p in "${wanted[@]}"; do
  # dpkg-query names this machine's packages without an architecture.
  query=${p%:"$(dpkg --print-architecture)"}
  dpkg-query -W -f='${Status}' "$query" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The page's tests take playwright-core from npm; Node from elsewhere may bring its own npm.
if [ "$set_name" = tests ]; then
  command -v npm >/dev/null || missing+=(npm)
fi
if [ ${#missing[@]} -gt 0 ] || $added_architecture; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi
