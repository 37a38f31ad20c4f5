#!/usr/bin/env bash
# The desktop program's figures for BENCHMARKS.md, beside the command line's:
# start-up to a shown window, CPU while connected and idle, peak resident memory
# through a 1 MiB streamed upload. The window is shown on a virtual display of its
# own (Xvfb, the xcb platform, as on a desktop) against the simulated device.
#
#   scripts/desktop-bench.sh [NATIVE_BUILD_DIR]     (default: build/native)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/native}
runs=5

cmake -S "$here" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target solvane-upload desktop_bench_probe >/dev/null
probe=$build/tests/desktop/desktop_bench_probe

export DISPLAY=${SOLVANE_BENCH_DISPLAY:-:96}
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
fifo=$(mktemp -u)
mkfifo "$fifo"
device_pid=
cleanup() {
  [ -z "$device_pid" ] || kill "$device_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$fifo"
}
trap cleanup EXIT
sleep 1

# A Quenda handset at 115200 baud taking 1024-byte stream chunks, answering at once.
"$build/solvane-upload" simulate --initial-baud 115200 --stream-chunk-size 1024 >"$fifo" 2>/dev/null &
device_pid=$!
read -r device <"$fifo"

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "Build: $(grep -m1 '^CMAKE_BUILD_TYPE' "$build/CMakeCache.txt" | cut -d= -f2), display $DISPLAY (Xvfb)"

# Start-up: from starting the process to its window shown (exposed).
for _ in $(seq "$runs"); do
  start=$(now_ns)
  shown=$("$probe" "$device" 1 0 2>/dev/null | awk '/^shown_realtime_ns/ { print $2 }')
  echo $(( (shown - start) / 1000 ))
done | median | awk '{ printf "desktop start-up to a shown window: %.3f s (median of '"$runs"')\n", $1 / 1e6 }'
for _ in $(seq "$runs"); do
  start=$(now_ns)
  "$build/solvane-upload" --version >/dev/null
  echo $(( ($(now_ns) - start) / 1000 ))
done | median | awk '{ printf "command line start-up (--version): %.3f s (median of '"$runs"')\n", $1 / 1e6 }'

# Idle while connected (30 s), then the 1 MiB streamed upload (1023 KiB: an image
# holds at most 1 MiB of payload).
"$probe" "$device" 1023 30 2>/dev/null | awk '
  /^idle_cpu_percent/ { printf "desktop connected and idle, 30 s: %.3f %% of one core\n", $2 }
  /^peak_resident_kib/ { printf "desktop peak resident memory, 1 MiB streamed upload: %.1f MiB (%d KiB)\n", $2 / 1024, $2 }'
