#!/usr/bin/env bash
# Takes screenshots (PNG) of SolvaneUploader.exe at each of its four steps and of
# its about box, on a virtual display, into docs/screenshots/ for the README. The
# program runs under Wine against the simulated device, driven as a user drives it.
#
#   scripts/screenshots.sh [WINDOWS_BUILD_DIR]     (default: build/windows)
#   scripts/screenshots.sh WINDOWS_BUILD_DIR UNPACKED_ZIP_FOLDER
#
# The build directory must hold the Windows build (see the README); the script
# builds what it needs there. Given the folder of the unpacked Windows zip
# (scripts/check-packages.sh unpacks it into build/package-check/), it takes
# instead the one picture of the dialog as the zip's SolvaneUploader.exe shows it,
# windows-zip-dialog.png. It uses a Wine prefix of its own in which Wine draws
# the windows' title bars itself, as the virtual display has no window manager.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/windows}" && pwd)
out=$here/docs/screenshots

cmake --build "$build" -j "$(nproc)" --target SolvaneUploader tests_e2e sim_device_server >/dev/null

# A display of its own, so that no other program's window gets into the pictures.
export DISPLAY=${SOLVANE_SCREENSHOT_DISPLAY:-:97}
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'wineserver -k 2>/dev/null || true; kill "$xvfb_pid" 2>/dev/null || true' EXIT
export WINEPREFIX=$here/build/wineprefix-screenshots
source "$here/scripts/wine-env.sh"
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
# Wine's default link colour is a pale grey; show the about box's link in the blue
# that Windows gives it.
wine reg add 'HKCU\Control Panel\Colors' /v HotTrackingColor /t REG_SZ /d "0 102 204" /f \
  >/dev/null 2>&1

mkdir -p "$out"
if [ -n "${2:-}" ]; then
  SOLVANE_PROGRAM_DIR=$(cd "$2" && pwd) SOLVANE_SCREENSHOT_DIR=$out \
    wine "$build/tests/tests_e2e.exe" --gtest_filter='WindowsPrograms.DialogOpens*'
else
  SOLVANE_SCREENSHOT_DIR=$out wine "$build/tests/tests_e2e.exe" --gtest_filter='GuiScreenshots.*'
fi
wineserver -w
ls -1 "$out"/*.png
