#!/usr/bin/env bash
# The Windows build of solvane-upload, under Wine, against the simulated device:
# a native `solvane-upload simulate` serves a Quenda handset on a pseudo-terminal,
# a COM port of the project's Wine prefix is linked to it, and solvane-upload.exe
# uploads the sample image through it, once named COM99 at 9600 baud and once
# \\.\COM99 at 115200. Fails unless both uploads finish and the device received
# the image intact each time.
#   scripts/cli-wine-e2e.sh [NATIVE_BUILD_DIR] [WINDOWS_BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$here/build/native}
windows=${2:-$here/build/windows}
source "$here/scripts/wine-env.sh"

# COM99 lies above the pairs that wine-pty-bridge.sh hands out; the lock keeps two
# runs of this script apart.
locks=$WINEPREFIX/solvane-port-locks
mkdir -p "$locks"
claim=$locks/com99
mkdir "$claim" 2>/dev/null || { echo "$0: COM99 is in use by another run" >&2; exit 1; }
work=$(mktemp -d)
simulator=
cleanup() {
  if [ -n "$simulator" ]; then
    kill -INT "$simulator" 2>/dev/null || true
    wait "$simulator" 2>/dev/null || true
  fi
  rm -f "$WINEPREFIX/dosdevices/com99"
  rm -rf "$claim" "$work"
}
trap cleanup EXIT

"$native/solvane-upload" make-sample "$work/sample.bin" --expected "$work/expected"
sample=$(winepath -w "$work/sample.bin")

upload_through() {
  local port=$1 baud=$2 device_baud=$3 record=$work/received-$2
  "$native/solvane-upload" simulate --initial-baud "$device_baud" --record "$record" \
    >"$work/simulator.out" 2>/dev/null &
  simulator=$!
  for _ in $(seq 1 100); do
    [ -s "$work/simulator.out" ] && break
    sleep 0.1
  done
  ln -sfn "$(head -n 1 "$work/simulator.out")" "$WINEPREFIX/dosdevices/com99"
  echo "== solvane-upload.exe upload --port $port --baud $baud"
  wine "$windows/solvane-upload.exe" upload --port "$port" --baud "$baud" "$sample"
  kill -INT "$simulator"
  wait "$simulator"
  simulator=
  cmp "$work/expected/stream.bin" "$record/stream.bin"
  diff "$work/expected/records.txt" "$record/records.txt"
  echo "Device content matches the image: OK"
}

upload_through 'COM99' 9600 9600
upload_through '\\.\COM99' 115200 115200
