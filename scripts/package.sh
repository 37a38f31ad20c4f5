#!/usr/bin/env bash
# Makes what users download, into dist/:
#   solvane-uploader-<version>-windows-x64.zip  SolvaneUploader.exe, solvane-upload.exe,
#                                               README.txt and SHA256SUMS
#   solvane-uploader_<version>_amd64.deb        the Linux programs, man page and README
# Reuses build/native and build/windows as the test command leaves them (building
# only what is missing); configures them as it does where they do not exist yet.
#   scripts/package.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)
native=$here/build/native
windows=$here/build/windows
dist=$here/dist

[ -f "$native/CMakeCache.txt" ] ||
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
[ -f "$windows/CMakeCache.txt" ] ||
  cmake -S . -B "$windows" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" >/dev/null
# Everything that the native build installs; the two Windows programs.
cmake --build "$native" -j "$jobs" >/dev/null
cmake --build "$windows" -j "$jobs" --target SolvaneUploader solvane-upload >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$native/CMakeCache.txt")
[ -n "$version" ] || { echo "$0: no project version in $native/CMakeCache.txt" >&2; exit 1; }
mkdir -p "$dist"

echo "== Windows zip"
name=solvane-uploader-$version-windows-x64
stage=$here/build/package/$name
rm -rf "$stage" "$dist/$name.zip"
mkdir -p "$stage"
for program in SolvaneUploader.exe solvane-upload.exe; do
  x86_64-w64-mingw32-strip -o "$stage/$program" "$windows/$program"
done
# Notepad of Windows 7 wants CR LF line ends.
sed "s/@VERSION@/$version/g; s/\$/\r/" docs/windows-readme.txt >"$stage/README.txt"
(cd "$stage" && sha256sum SolvaneUploader.exe solvane-upload.exe README.txt >SHA256SUMS)
(cd "$stage/.." && zip -q -9 -r -X "$dist/$name.zip" "$name")

echo "== Debian package"
rm -rf "$native/packages"
cpack --config "$native/CPackConfig.cmake" -B "$native/packages" >/dev/null
deb=$(find "$native/packages" -maxdepth 1 -name '*.deb' -print -quit)
[ -n "$deb" ] || { echo "$0: CPack made no .deb" >&2; exit 1; }
rm -f "$dist"/solvane-uploader_*_amd64.deb
cp "$deb" "$dist/"

bash scripts/package-web.sh

ls -l "$dist"
