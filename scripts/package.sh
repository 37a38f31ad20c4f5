#!/usr/bin/env bash
# Makes what users download, into dist/:
#   solvane-uploader-<version>-windows-x64.zip  SolvaneUploader.exe, solvane-upload.exe,
#                                               solvane-uploader.html (the web uploader
#                                               in one file), README.txt and SHA256SUMS
#   solvane-uploader_<version>_<arch>.deb       the Linux programs (command line and
#                                               desktop), man pages, README, copyright,
#                                               changelog and the web uploader's page
#                                               (/usr/share/solvane-uploader/), for this
#                                               machine's architecture and for the
#                                               Raspberry Pi (arm64, armhf; cross-built)
#   solvane-uploader-web-<version>.zip and      the web uploader (scripts/package-web.sh)
#   solvane-uploader.html
# Works on a fresh clone: installs what is missing (the ARM toolchains add arm64
# and armhf as foreign architectures to this machine), configures build/native,
# build/windows, build/arm64 and build/armhf, reusing what the test command left,
# and builds only what the packages and scripts/check-packages.sh need. Every .deb
# holds the desktop program: when Qt 6 is missing for an architecture, the script
# stops and says so.
# SOLVANE_ARM=0 leaves the Raspberry Pi packages out (a quicker package of this
# machine's programs; scripts/check-packages.sh then checks without them too).
#   scripts/package.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)
dist=$here/dist
host_arch=$(dpkg --print-architecture)
[ $# -eq 0 ] || { echo "usage: [SOLVANE_ARM=0] $0" >&2; exit 2; }
# The Raspberry Pi architectures, each with its toolchain file in cmake/; on an
# ARM machine its own architecture is the native build's.
arm_architectures=()
if [ "${SOLVANE_ARM:-1}" != 0 ]; then
  for arch in arm64 armhf; do
    [ "$arch" = "$host_arch" ] || arm_architectures+=("$arch")
  done
fi

bash scripts/install-deps.sh packages

# Configures a build of CMakePresets.json (in build/<preset>) every time: a
# folder configured before Qt was installed then finds it (CMake looks again for
# what it did not find), and with SOLVANE_REQUIRE_DESKTOP the configuration fails
# where Qt is still missing.
configure() {
  local preset=$1
  # CPack builds only what the package takes (built below), not the tests.
  cmake --preset "$preset" -DSOLVANE_REQUIRE_DESKTOP=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null ||
    { echo "$0: cannot configure build/$preset (see above)" >&2; exit 1; }
}
# What the .deb takes: the programs, their man pages and the changelog.
deb_targets=(solvane-upload solvane-uploader solvane_upload_man_page
  solvane_uploader_man_page solvane_changelog)

# Makes the .deb of a build folder for a Debian architecture.
make_deb() {
  local folder=$1 arch=$2
  rm -rf "$folder/packages"
  # dpkg-shlibdeps reads the host architecture from DEB_HOST_ARCH: the foreign
  # libraries' package names and versions are those of the target.
  DEB_HOST_ARCH=$arch cpack --config "$folder/CPackConfig.cmake" -B "$folder/packages" >/dev/null
  local deb
  deb=$(find "$folder/packages" -maxdepth 1 -name "*_${arch}.deb" -print -quit)
  [ -n "$deb" ] || { echo "$0: CPack made no $arch .deb in $folder/packages" >&2; exit 1; }
  rm -f "$dist"/solvane-uploader_*_"$arch".deb
  cp "$deb" "$dist/"
}

echo "== builds"
configure native
cmake --build build/native -j "$jobs" --target "${deb_targets[@]}" >/dev/null
# The Windows programs, and the end-to-end test program that the package check runs.
configure windows
cmake --build build/windows -j "$jobs" --target SolvaneUploader solvane-upload tests_e2e >/dev/null
for arch in "${arm_architectures[@]}"; do
  configure "$arch"
  cmake --build "build/$arch" -j "$jobs" --target "${deb_targets[@]}" >/dev/null
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/native/CMakeCache.txt)
[ -n "$version" ] || { echo "$0: no project version in build/native/CMakeCache.txt" >&2; exit 1; }
mkdir -p "$dist"

# The web uploader first: its one-file page goes into the Windows zip and the .deb.
bash scripts/package-web.sh
[ -f "$dist/solvane-uploader.html" ] || { echo "$0: package-web.sh made no solvane-uploader.html" >&2; exit 1; }

echo "== Windows zip"
name=solvane-uploader-$version-windows-x64
stage=$here/build/package/$name
rm -rf "$stage" "$dist/$name.zip"
mkdir -p "$stage"
for program in SolvaneUploader.exe solvane-upload.exe; do
  x86_64-w64-mingw32-strip -o "$stage/$program" "build/windows/$program"
done
# Notepad of Windows 7 wants CR LF line ends.
sed "s/@VERSION@/$version/g; s/\$/\r/" docs/windows-readme.txt >"$stage/README.txt"
cp "$dist/solvane-uploader.html" "$stage/"
(cd "$stage" && sha256sum -- * >SHA256SUMS)
(cd "$stage/.." && zip -q -9 -r -X "$dist/$name.zip" "$name")

echo "== Debian packages"
# Files that a .deb holds come from the install() rules of the CMake files
# (cmake/debian-package.cmake, desktop/CMakeLists.txt): a new file is one more
# rule there, and lands in every architecture's package.
make_deb build/native "$host_arch"
for arch in "${arm_architectures[@]}"; do
  make_deb "build/$arch" "$arch"
done

ls -l "$dist"
