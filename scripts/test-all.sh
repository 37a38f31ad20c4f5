#!/usr/bin/env bash
# The project's test command: installs what is missing, builds the native, the
# web, the Windows, the Raspberry Pi and the sanitizer builds and runs every test
# of each, the fuzz targets and the fault soak. Fails if anything fails.
#
# Most test suites mostly wait (on the simulated line's time, on time-outs, on
# Wine, on the emulator), so they run in the background (scripts/phases.sh) while
# the builds go on in front. Each background phase writes its own log
# (build/logs/NAME.log), printed whole when the phase is waited for; one that
# failed fails the command there. The work in front runs at low priority (nice),
# so that the tests beside it keep their timing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)

bash scripts/install-deps.sh tests
source scripts/phases.sh

# The version has one place (CMakeLists.txt): no copy of it typed by hand.
bash scripts/check-version.sh

# The translations: the template made from the sources, every catalogue complete.
echo "== translations"
bash scripts/check-translations.sh

# Each build is one of CMakePresets.json's, in the folder the preset names.
echo "== native build"
started=$SECONDS
cmake --preset native >/dev/null
nice -n 10 cmake --build --preset native -j "$jobs"
echo "== native build took $((SECONDS - started)) s"
phase_start native-tests ctest --preset native -j "$jobs"

# The AddressSanitizer build comes early: the fault soak runs in it (200 faulted
# uploads, each followed by a clean one; about 6 min, mostly waiting out the
# engine's time-outs) beside everything that follows.
nice -n 10 bash scripts/sanitize.sh --build-only asan
phase_start soak bash scripts/soak.sh 200
# The native suites (plain, ASan, TSan, ARM) one after the other: each keeps every
# core busy, and the serial port tests open this machine's own /dev/ttyS0 where
# there is one.
phase_wait native-tests
phase_start asan-tests bash scripts/sanitize.sh --tests-only asan

# The engine in WebAssembly for the web page, its tests under Node.
nice -n 10 bash scripts/web-build.sh

echo "== Windows build (mingw-w64)"
started=$SECONDS
# The Wine prefix is made (on a fresh machine) while the Windows build runs.
bash -c 'source scripts/wine-env.sh' </dev/null >/dev/null 2>&1 &
wine_setup=$!
cmake --preset windows >/dev/null
nice -n 10 cmake --build --preset windows -j "$jobs"
echo "== Windows build took $((SECONDS - started)) s"
wait "$wine_setup" || true
windows_tests() {
  echo "== Windows tests (Wine)"
  source scripts/wine-env.sh
  ctest --preset windows -j "$jobs"
  echo "== solvane-upload.exe under Wine against the simulated device"
  bash scripts/cli-wine-e2e.sh
}
phase_start windows-tests windows_tests

nice -n 10 bash scripts/sanitize.sh --build-only tsan
phase_wait asan-tests
phase_start tsan-tests bash scripts/sanitize.sh --tests-only tsan

# What users download, from the builds above (and the Raspberry Pi builds,
# cross-built), and the checks of it: each .deb linted and inspected, this
# machine's installed, run and removed, the zip's programs run under Wine, the web
# uploader's files. The packages reconfigure the Windows build, and the zip's
# dialog would meet the Windows tests' dialogs on the one Wine desktop: those
# tests end first.
phase_wait windows-tests
echo "== packages"
started=$SECONDS
nice -n 10 bash scripts/package.sh
bash scripts/check-packages.sh
echo "== packages made and checked in $((SECONDS - started)) s"

# The Raspberry Pi builds' test programs, in the build folders that package.sh
# made; then their tests under qemu-user and the web uploader's page in Chromium
# beside the fuzz targets, each fuzzed for a bounded time, as many at once as
# there are cores.
echo "== ARM builds"
started=$SECONDS
nice -n 10 bash scripts/arm-tests.sh --build-only
echo "== ARM builds took $((SECONDS - started)) s"
phase_wait tsan-tests
phase_start arm-tests bash scripts/arm-tests.sh --tests-only
phase_start web-page-tests bash scripts/web-test.sh
nice -n 10 bash scripts/fuzz.sh 45

phase_wait_all
echo "== all tests passed"
