#!/usr/bin/env bash
# Checks the packages in dist/ as users meet them (after scripts/package.sh):
# - every .deb (this machine's and the Raspberry Pi ones): lintian reports no
#   error and no warning; its control fields
#   (architecture, dependencies with the SVG plug-in the window's icon needs) and
#   its files (both programs, both man pages, the desktop entry and icon, the
#   copyright file and the changelog) are what they should be; its solvane-upload,
#   run from the unpacked package (under qemu-user for ARM), tells its version;
# - this machine's .deb installs with apt-get (its dependencies resolve), the installed
#   solvane-upload tells its version, its man page is found, every installed
#   desktop entry is valid, and the package removes without leaving a file;
# - the zip unpacks with matching checksums, and its programs run under Wine from
#   the unpacked folder: solvane-upload.exe --version, their version resources,
#   manifests and icons, and the dialog opening and closing;
# - the web uploader's zip and single file hold what the page needs and no test
#   hook, and their policy lets the page reach nothing beyond itself.
# Installs and removes the package on this machine (as root).
#   scripts/check-packages.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
fail() { echo "check-packages: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/native/CMakeCache.txt 2>/dev/null || true)
[ -n "$version" ] || fail "no project version in build/native/CMakeCache.txt: run scripts/package.sh first"
host_arch=$(dpkg --print-architecture)
deb=$here/dist/solvane-uploader_${version}_${host_arch}.deb
zip=$here/dist/solvane-uploader-$version-windows-x64.zip
[ -f "$deb" ] && [ -f "$zip" ] || fail "run scripts/package.sh first"
# How this machine runs each architecture's programs (ARM ones with the ARM
# loader and libraries installed as foreign architectures; see
# cmake/debian-cross.cmake). Every package that scripts/package.sh makes is
# checked: this machine's and the Raspberry Pi ones (without them when
# SOLVANE_ARM=0, as package.sh).
declare -A run_with=(
  [arm64]="qemu-aarch64-static -L /"
  [armhf]="qemu-arm-static -L /"
  ["$host_arch"]=""
)
architectures=("$host_arch")
if [ "${SOLVANE_ARM:-1}" != 0 ]; then
  for arch in arm64 armhf; do
    [ "$arch" = "$host_arch" ] && continue
    [ -f "$here/dist/solvane-uploader_${version}_${arch}.deb" ] ||
      fail "dist/ has no $arch package of $version: run scripts/package.sh first"
    architectures+=("$arch")
  done
fi

echo "== Debian packages: lintian, control fields, files, --version"
echo "checking the packages for: ${architectures[*]}"
inspected=$here/build/package-inspect
for arch in "${architectures[@]}"; do
  file=$here/dist/solvane-uploader_${version}_${arch}.deb
  echo "-- $(basename "$file")"
  # Errors and warnings fail the check (notes and hints are for information).
  lintian --fail-on error,warning "$file" ||
    fail "lintian reports errors or warnings for $(basename "$file")"
  field() { dpkg-deb -f "$file" "$1"; }
  [ "$(field Package)" = solvane-uploader ] || fail "$file: Package is '$(field Package)'"
  [ "$(field Version)" = "$version" ] || fail "$file: Version is '$(field Version)'"
  [ "$(field Architecture)" = "$arch" ] || fail "$file: Architecture is '$(field Architecture)'"
  depends=$(field Depends)
  # The package names alone, one a line (versions and alternatives dropped).
  depended=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g')
  for needed in libqt6svg6 libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6; do
    grep -qx "$needed" <<<"$depended" || fail "$file: Depends lacks $needed: $depends"
  done
  [ "$(field Recommends)" = qt6-translations-l10n ] ||
    fail "$file: Recommends is '$(field Recommends)', not qt6-translations-l10n"
  echo "Architecture: $arch; Depends: $depends; Recommends: $(field Recommends)"
  listing=$(dpkg-deb -c "$file" | awk '{print $6}')
  for path in ./usr/bin/solvane-upload ./usr/bin/solvane-uploader \
    ./usr/share/man/man1/solvane-upload.1.gz ./usr/share/man/man1/solvane-uploader.1.gz \
    ./usr/share/applications/solvane-uploader.desktop \
    ./usr/share/icons/hicolor/scalable/apps/solvane-uploader.svg \
    ./usr/share/doc/solvane-uploader/copyright ./usr/share/doc/solvane-uploader/changelog.gz \
    ./usr/share/doc/solvane-uploader/README.md \
    ./usr/share/solvane-uploader/solvane-uploader.html; do
    grep -qx "$path" <<<"$listing" || fail "$file lacks $path"
  done
  rm -rf "$inspected"
  dpkg-deb -x "$file" "$inspected"
  # The web uploader's page is the one made for this version.
  cmp -s "$inspected/usr/share/solvane-uploader/solvane-uploader.html" "$here/dist/solvane-uploader.html" ||
    fail "$file: its solvane-uploader.html is not dist/solvane-uploader.html"
  # The programs are built for the package's architecture.
  kind=$(file -b "$inspected/usr/bin/solvane-uploader")
  case "$arch:$kind" in
    amd64:*x86-64* | arm64:*aarch64* | armhf:*"ARM, EABI5"*) ;;
    *) fail "$file: solvane-uploader is not an $arch program: $kind" ;;
  esac
  # The changelog's newest entry is this version.
  newest=$(zcat "$inspected/usr/share/doc/solvane-uploader/changelog.gz" | head -n 1)
  [[ "$newest" == "solvane-uploader ($version) "* ]] ||
    fail "$file: the changelog starts with '$newest', not version $version"
  # shellcheck disable=SC2086 # the emulator and its arguments, or nothing
  said=$(${run_with[$arch]} "$inspected/usr/bin/solvane-upload" --version)
  [ "$said" = "solvane-upload $version" ] || fail "$file: solvane-upload --version said '$said'"
  echo "solvane-upload --version from the unpacked package: $said"
done
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@" >/dev/null
}
installed() {
  dpkg-query -W -f='${Status}' solvane-uploader 2>/dev/null | grep -q "ok installed"
}

echo "== Debian package for $host_arch: install, run, remove"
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
for file in SolvaneUploader.exe solvane-upload.exe solvane-uploader.html README.txt SHA256SUMS; do
  [ -s "$folder/$file" ] || fail "the zip lacks $file"
done
grep -q ' solvane-uploader.html$' "$folder/SHA256SUMS" || fail "SHA256SUMS does not list solvane-uploader.html"
cmp -s "$folder/solvane-uploader.html" "$here/dist/solvane-uploader.html" ||
  fail "the zip's solvane-uploader.html is not dist/solvane-uploader.html"
source "$here/scripts/wine-env.sh"
said=$(wine "$folder/solvane-upload.exe" --version </dev/null | tr -d '\r')
[ "$said" = "solvane-upload $version" ] || fail "solvane-upload.exe --version said '$said'"
echo "solvane-upload.exe --version: $said"
SOLVANE_PROGRAM_DIR=$folder wine "$here/build/windows/tests/tests_e2e.exe" \
  --gtest_filter='WindowsPrograms.*' --gtest_brief=1

# The page's files, its policy and the absence of test hooks; the page itself is
# tried in a browser by scripts/web-test.sh.
echo "== web uploader: the hosted folder, its zip and the single file"
node --test web/tests/dist.test.js
echo "== packages checked"
