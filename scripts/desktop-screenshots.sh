#!/usr/bin/env bash
# Takes screenshots (PNG) of the desktop program solvane-uploader at each of its
# four steps and of its about box, a refused file, a missing port, a port
# that goes away mid-upload, a port another program holds and a port the user
# may not open, into docs/screenshots/desktop-*.png for the README. No display is needed: Qt draws offscreen. The window is driven against
# the simulated device keeping line time (simulate --pace), so that step 3 is
# caught mid-upload.
#
#   scripts/desktop-screenshots.sh [NATIVE_BUILD_DIR] [LANGUAGE]
#       (default: build/native, English; LANGUAGE de, ja, ...: desktop-de-*.png, ...)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/native}
out=$here/docs/screenshots

cmake -S "$here" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target solvane-upload desktop_screenshot_tour >/dev/null

# The simulated Quenda handset, an Ostrel-class line at 115200 baud (the box is
# ticked in the pictures); its first line is the path of its terminal.
fifo=$(mktemp -u)
mkfifo "$fifo"
"$build/solvane-upload" simulate --pace --initial-baud 115200 >"$fifo" 2>/dev/null &
device_pid=$!
trap 'kill "$device_pid" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r device <"$fifo"
# A second one that drops the line mid-upload, as a pulled adapter does.
fifo2=$(mktemp -u)
mkfifo "$fifo2"
"$build/solvane-upload" simulate --pace --initial-baud 115200 --hang-up-at-frame 30 \
  >"$fifo2" 2>/dev/null &
hanging_pid=$!
trap 'kill "$device_pid" "$hanging_pid" 2>/dev/null || true; rm -f "$fifo" "$fifo2"' EXIT
read -r hanging <"$fifo2"

mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$build/tests/desktop/desktop_screenshot_tour" "$device" "$out" "$hanging" \
  ${2:+"$2"}
