#!/usr/bin/env bash
# The project's test command: installs what is missing, builds the native, the
# web, the Windows and the Raspberry Pi builds and runs every test of each. Fails
# if anything fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)

bash scripts/install-deps.sh tests

# The version has one place (CMakeLists.txt): no copy of it typed by hand.
bash scripts/check-version.sh

# The translations: the template made from the sources, every catalogue complete.
echo "== translations"
bash scripts/check-translations.sh

# Each build is one of CMakePresets.json's, in the folder the preset names.
echo "== native build"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
echo "== native tests"
ctest --preset native -j "$jobs"

# The engine in WebAssembly for the web page, its tests under Node.
bash scripts/web-build.sh

echo "== Windows build (mingw-w64)"
windows_started=$SECONDS
# The Wine prefix is made (on a fresh machine) while the Windows build runs.
bash -c 'source scripts/wine-env.sh' >/dev/null 2>&1 &
wine_setup=$!
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
echo "== Windows tests (Wine)"
wait "$wine_setup" || true
source scripts/wine-env.sh
ctest --preset windows -j "$jobs"
echo "== solvane-upload.exe under Wine against the simulated device"
bash scripts/cli-wine-e2e.sh
echo "== Windows build and tests took $((SECONDS - windows_started)) s"

# What users download, from the builds above (and the Raspberry Pi builds,
# cross-built), and the checks of it: each .deb linted and inspected, this
# machine's installed, run and removed, the zip's programs run under Wine, the web
# uploader's files.
echo "== packages"
packages_started=$SECONDS
bash scripts/package.sh
bash scripts/check-packages.sh
echo "== packages made and checked in $((SECONDS - packages_started)) s"

# The Raspberry Pi builds' tests under qemu-user, in the build folders that
# package.sh made.
arm_started=$SECONDS
bash scripts/arm-tests.sh
echo "== ARM builds tested in $((SECONDS - arm_started)) s"

echo "== web uploader"
bash scripts/web-test.sh

# Robustness: each target fuzzed for a bounded time, the native suite under the
# sanitizers, and the fault soak (200 faulted uploads, each followed by a clean
# one, in the AddressSanitizer build that sanitize.sh leaves behind; about 6 min).
bash scripts/fuzz.sh 45
bash scripts/sanitize.sh
bash scripts/soak.sh 200
