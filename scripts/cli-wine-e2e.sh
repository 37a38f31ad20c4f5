#!/usr/bin/env bash
# The Windows build of solvane-upload, under Wine, against the simulated device:
# a native `solvane-upload simulate` serves a Quenda handset on a pseudo-terminal,
# a COM port of the project's Wine prefix is linked to it, and solvane-upload.exe
# uploads the sample image through it, once named COM99 at 9600 baud and once
# \\.\COM99 at 115200. Fails unless both uploads finish and the device received
# the image intact each time. An FTDI adapter's entry in the prefix's registry
# (the driver's latency timer for COM99) is there for the second upload at 16 ms
# and for a third at 1 ms: only the first of those two says before the upload
# that the adapter slows it, and neither upload without the entry says so. The
# third upload starts before COM99 is there and waits for it (--wait). Two more go
# through a modelled FTDI adapter at 16 ms on a paced line (simulate --pace
# --adapter ftdi:16): without the registry entry the program finds the slow line
# from the answers and tells it once with the Device Manager steps; with the entry
# at 16 ms the hint before the upload says it, and the line's finding is not told
# again.
#   scripts/cli-wine-e2e.sh [NATIVE_BUILD_DIR] [WINDOWS_BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$here/build/native}
windows=${2:-$here/build/windows}
source "$here/scripts/wine-env.sh"
source "$here/scripts/simulator.sh"

# COM99 lies above the pairs that wine-pty-bridge.sh hands out; the lock keeps two
# runs of this script apart.
locks=$WINEPREFIX/solvane-port-locks
mkdir -p "$locks"
claim=$locks/com99
mkdir "$claim" 2>/dev/null || { echo "$0: COM99 is in use by another run" >&2; exit 1; }
work=$(mktemp -d)
cleanup() {
  stop_simulator
  forget_ftdi_adapter
  rm -f "$WINEPREFIX/dosdevices/com99"
  rm -rf "$claim" "$work"
}
ftdi_adapter='HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS\VID_0403+PID_6001+SOLVANEE2E'
forget_ftdi_adapter() {
  wine reg delete "$ftdi_adapter" /f >/dev/null 2>&1 || true
}
# The adapter on COM99 as the FTDI driver enters it, with this latency timer.
enter_ftdi_adapter() {
  local parameters="$ftdi_adapter\0000\Device Parameters"
  wine reg add "$parameters" /v PortName /t REG_SZ /d COM99 /f >/dev/null
  wine reg add "$parameters" /v LatencyTimer /t REG_DWORD /d "$1" /f >/dev/null
}
trap cleanup EXIT

"$native/solvane-upload" make-sample "$work/sample.bin" --expected "$work/expected"
sample=$(winepath -w "$work/sample.bin")

# With a fourth argument, the COM port appears only after the upload has started
# waiting for it (--wait), as an adapter plugged in late does. A fifth is the
# simulated device's line and adapter options.
upload_through() {
  # The COM name is not called port: start_simulator sets $port to the device's line.
  local com=$1 baud=$2 device_baud=$3 late=${4:-} line_options=${5:-} folder=$work/$2
  mkdir -p "$folder"
  # shellcheck disable=SC2086 # the line options are words
  start_simulator "$native/solvane-upload" "$folder" "$device_baud" $line_options
  rm -f "$WINEPREFIX/dosdevices/com99"
  [ -n "$late" ] || ln -sfn "$port" "$WINEPREFIX/dosdevices/com99"
  echo "== solvane-upload.exe upload --port $com --baud $baud${late:+ --wait 60}"
  wine "$windows/solvane-upload.exe" upload --port "$com" --baud "$baud" ${late:+--wait 60} \
    "$sample" 2>"$work/upload.err" &
  local upload=$!
  if [ -n "$late" ]; then
    for _ in $(seq 1 300); do
      grep -q "Waiting up to 60 s for $com to appear" "$work/upload.err" && break
      sleep 0.1
    done
    ln -sfn "$port" "$WINEPREFIX/dosdevices/com99"
  fi
  wait "$upload" || { cat "$work/upload.err" >&2; exit 1; }
  cat "$work/upload.err" >&2
  if [ -n "$late" ] && ! grep -q "Waiting up to 60 s for $com to appear" "$work/upload.err"; then
    echo "$0: the upload did not say that it waits for $com" >&2
    exit 1
  fi
  # The device must end cleanly too (stop_simulator would not say so).
  kill -INT "$simulator"
  wait "$simulator"
  simulator=
  cmp "$work/expected/stream.bin" "$folder/received/stream.bin"
  diff "$work/expected/records.txt" "$folder/received/records.txt"
  echo "Device content matches the image: OK"
}

# Whether the upload said that the adapter slows it, and with which timer.
expect_hint() {
  if [ -z "$1" ]; then
    if grep -q "latency timer" "$work/upload.err"; then
      echo "$0: a slow adapter was told without one" >&2
      exit 1
    fi
  elif ! grep -q "holds each answer of the device up to $1 ms" "$work/upload.err" ||
       ! grep -q "Latency Timer (msec): 1" "$work/upload.err"; then
    echo "$0: the adapter's $1 ms latency timer was not told" >&2
    exit 1
  fi
  echo "Latency timer hint as expected: OK"
}

# Whether the line's own finding was told, and how often.
expect_slow_line() {
  local told
  told=$(grep -c "the USB adapter holds them back" "$work/upload.err" || true)
  if [ "$told" != "$1" ]; then
    echo "$0: the slow line was told $told times, not $1" >&2
    exit 1
  fi
  if [ "$1" = 1 ] && ! grep -q "Advanced, Latency Timer (msec): 1" "$work/upload.err"; then
    echo "$0: the slow line was told without the Device Manager steps" >&2
    exit 1
  fi
  echo "Slow line told $1 time(s) as expected: OK"
}

upload_through 'COM99' 9600 9600
expect_hint ''
expect_slow_line 0
upload_through 'COM99' 115200 115200 '' '--pace --adapter ftdi:16'
expect_slow_line 1
enter_ftdi_adapter 16
upload_through '\\.\COM99' 115200 115200
expect_hint 16
upload_through 'COM99' 115200 115200 '' '--pace --adapter ftdi:16'
expect_hint 16
expect_slow_line 0
enter_ftdi_adapter 1
upload_through 'com99' 9600 9600 late
expect_hint ''

