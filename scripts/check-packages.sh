#!/usr/bin/env bash
# Checks the packages in dist/ as users meet them (after scripts/package.sh):
# - the .deb installs with apt-get (its dependencies resolve), the installed
#   solvane-upload tells its version, its man page is found, every installed
#   desktop entry is valid, and the package removes without leaving a file;
# - the zip unpacks with matching checksums, and its programs run under Wine from
#   the unpacked folder: solvane-upload.exe --version, their version resources,
#   manifests and icons, and the dialog opening and closing.
# Installs and removes the package on this machine (as root).
#   scripts/check-packages.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
fail() { echo "check-packages: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/native/CMakeCache.txt)
[ -n "$version" ] || fail "no project version in build/native/CMakeCache.txt"
deb=$here/dist/solvane-uploader_${version}_amd64.deb
zip=$here/dist/solvane-uploader-$version-windows-x64.zip
[ -f "$deb" ] && [ -f "$zip" ] || fail "run scripts/package.sh first"
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@" >/dev/null
}
installed() {
  dpkg-query -W -f='${Status}' solvane-uploader 2>/dev/null | grep -q "ok installed"
}

echo "== Debian package: install, run, remove"
# An earlier copy would make apt-get keep it instead of installing this one.
if installed; then apt_get remove solvane-uploader; fi
apt_get install "$deb"
installed || fail "solvane-uploader is not installed"
mapfile -t files < <(dpkg-query -L solvane-uploader)
dpkg-query -W -f='Depends: ${Depends}\n' solvane-uploader

said=$(/usr/bin/solvane-upload --version)
[ "$said" = "solvane-upload $version" ] || fail "solvane-upload --version said '$said'"
echo "solvane-upload --version: $said"
page=$(man -w solvane-upload)
[[ "$page" == /usr/share/man/* ]] || fail "man -w solvane-upload found '$page'"
# The page renders without a warning from groff.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the man page renders with warnings: $warnings"
echo "man -w solvane-upload: $page"

entries=0
for file in "${files[@]}"; do
  if [[ "$file" == *.desktop ]]; then
    desktop-file-validate "$file" || fail "$file is not a valid desktop entry"
    echo "desktop-file-validate: $file is valid"
    entries=$((entries + 1))
  fi
done
[ "$entries" -gt 0 ] ||
  echo "desktop-file-validate skipped: the package installs no .desktop entry (no desktop program is built yet)"

apt_get remove solvane-uploader
! installed || fail "solvane-uploader is still installed after apt-get remove"
left=()
for file in "${files[@]}"; do
  # Shared folders such as /usr/bin stay; the package's own files and folders go.
  if [ -e "$file" ] && { [ ! -d "$file" ] || [[ "$file" == *solvane* ]]; }; then
    left+=("$file")
  fi
done
[ ${#left[@]} -eq 0 ] || fail "apt-get remove left: ${left[*]}"
echo "apt-get remove: nothing left of ${#files[@]} paths"

echo "== Windows zip: unpack and run under Wine"
unpacked=$here/build/package-check
rm -rf "$unpacked"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
folder=$unpacked/solvane-uploader-$version-windows-x64
(cd "$folder" && sha256sum --quiet -c SHA256SUMS) || fail "checksums do not match"
for file in SolvaneUploader.exe solvane-upload.exe README.txt SHA256SUMS; do
  [ -s "$folder/$file" ] || fail "the zip lacks $file"
done
source "$here/scripts/wine-env.sh"
said=$(wine "$folder/solvane-upload.exe" --version </dev/null | tr -d '\r')
[ "$said" = "solvane-upload $version" ] || fail "solvane-upload.exe --version said '$said'"
echo "solvane-upload.exe --version: $said"
SOLVANE_PROGRAM_DIR=$folder wine "$here/build/windows/tests/tests_e2e.exe" \
  --gtest_filter='WindowsPrograms.*' --gtest_brief=1
echo "== packages checked"
