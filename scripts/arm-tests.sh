#!/usr/bin/env bash
# The Raspberry Pi builds tested on this machine under qemu-user:
# - every suite of the portable unit tests (frames, upload file, handshake,
#   uploads, threads and timers), the POSIX serial port tests and the end-to-end
#   tests (the engine's and solvane-upload's, against simulated devices on
#   pseudo-terminals), cross-built and run under the emulator; the end-to-end
#   tests start the ARM solvane-upload through the emulator too;
# - the ARM solvane-upload against this machine's simulated device on a
#   pseudo-terminal, at 9600 and at 115200 baud, reaching the port through a
#   stable name (a link, as /dev/serial/by-id/... is), the device's content
#   compared with what the image should put there.
# Installs the ARM toolchains first (scripts/install-deps.sh packages). Each
# architecture's tests run in the background while the next one builds;
# --build-only builds the programs without running them, --tests-only runs the
# tests of programs built before, every architecture's at once (the test command
# builds first, then tests beside its next work).
#   scripts/arm-tests.sh [--build-only | --tests-only] [arm64|armhf]...   (default: both)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)
build=1 test=1
case "${1:-}" in
  --build-only) test=0; shift ;;
  --tests-only) build=0; shift ;;
esac
architectures=("$@")
[ ${#architectures[@]} -gt 0 ] || architectures=(arm64 armhf)

bash scripts/install-deps.sh packages

# The simulated device, the sample image and the expected content come from this
# machine's build, which shares no protocol code with the engine.
[ -f build/native/CMakeCache.txt ] || cmake --preset native >/dev/null
cmake --build build/native -j "$jobs" --target solvane-upload >/dev/null
native=$here/build/native/solvane-upload

source "$here/scripts/simulator.sh"

# One upload of the emulated program to a fresh simulated device; the device's
# stream and records must be what the image holds.
upload_at() {
  local run=$1 baud=$2
  shift 2
  local folder=$run/$baud
  mkdir -p "$folder"
  start_simulator "$native" "$folder" "$baud"
  # The port by a stable name, as a Raspberry Pi user names it.
  ln -sfn "$port" "$folder/usb-Solvane_Simulated-if00-port0"
  # -k: a program that catches the termination signal but cannot end is killed.
  timeout -k 10 120 "$@" upload --port "$folder/usb-Solvane_Simulated-if00-port0" --baud "$baud" \
    "$run/sample.bin" >"$folder/upload.out"
  stop_simulator
  cmp "$run/expected/stream.bin" "$folder/received/stream.bin"
  diff "$run/expected/records.txt" "$folder/received/records.txt"
  echo "upload at $baud baud through a stable name: the device holds the image ($(wc -c <"$folder/received/stream.bin") bytes)"
}

# The emulator that runs an architecture's programs here: the target's own loader
# and libraries (multiarch), not the cross toolchain's: see cmake/debian-cross.cmake.
emulator_of() {
  case "$1" in
    arm64) echo "qemu-aarch64-static -L /" ;;
    armhf) echo "qemu-arm-static -L /" ;;
  esac
}

# The test programs and solvane-upload, cross-built. Low priority: the tests of
# the architecture built before run beside it and keep their timing.
build_arch() {
  local arch=$1 build=build/$1
  echo "== $arch: cross build"
  local started=$SECONDS
  cmake --preset "$arch" >/dev/null
  nice -n 10 cmake --build "$build" -j "$jobs" --target solvane-upload tests_unit tests_posix tests_e2e >/dev/null
  echo "$arch built in $((SECONDS - started)) s"
}

test_arch() {
  local arch=$1 build=build/$1 started suite
  # A phase is a subshell of its own: the simulator's clean-up is set again here.
  trap stop_simulator EXIT
  # Each program must really be the target's, not this machine's.
  local file_kind
  file_kind=$(file -b "$build/solvane-upload")
  case "$arch:$file_kind" in
    arm64:*aarch64* | armhf:*"ARM, EABI5"*) ;;
    *) echo "$0: $build/solvane-upload is not an $arch program: $file_kind" >&2; exit 1 ;;
  esac
  local run_arm
  read -r -a run_arm <<<"$(emulator_of "$arch")"
  echo "== $arch: tests under ${run_arm[0]}"
  for suite in tests_unit tests_posix; do
    started=$SECONDS
    # Each bounded, so that a hang under the emulator ends the run; one
    # architecture's at a time, as the serial port suite opens this machine's own
    # /dev/ttyS0 where there is one.
    flock "$here/build/serial-port-tests.lock" \
      timeout -k 10 900 "${run_arm[@]}" "$build/tests/$suite" --gtest_brief=1
    echo "$arch $suite ran in $((SECONDS - started)) s"
  done
  # The end-to-end tests mostly wait on the line's time and on time-outs, as the
  # native ones do under ctest -j: three shards at once.
  started=$SECONDS
  local shards=3 shard failed=0
  for ((shard = 0; shard < shards; shard++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard timeout -k 10 900 \
      "${run_arm[@]}" "$build/tests/tests_e2e" --gtest_brief=1 >"$build/e2e-shard-$shard.log" 2>&1 &
  done
  for ((shard = 0; shard < shards; shard++)); do
    wait -n || failed=1
  done
  cat "$build"/e2e-shard-*.log
  [ "$failed" = 0 ] || { echo "$0: $arch tests_e2e failed (see above)" >&2; exit 1; }
  echo "$arch tests_e2e ran in $((SECONDS - started)) s ($shards shards at once)"

  echo "== $arch: solvane-upload against the simulated device"
  local run=$here/$build/arm-e2e
  rm -rf "$run"
  mkdir -p "$run"
  local said
  said=$("${run_arm[@]}" "$build/solvane-upload" --version)
  [ "$said" = "$("$native" --version)" ] || { echo "$0: $arch --version said '$said'" >&2; exit 1; }
  "$native" make-sample "$run/sample.bin" --expected "$run/expected" >/dev/null
  # The ARM build writes the same sample, byte for byte.
  "${run_arm[@]}" "$build/solvane-upload" make-sample "$run/arm-sample.bin" >/dev/null
  cmp "$run/sample.bin" "$run/arm-sample.bin"
  local baud
  for baud in 9600 115200; do
    upload_at "$run" "$baud" "${run_arm[@]}" "$build/solvane-upload"
  done
}

source "$here/scripts/phases.sh"
for arch in "${architectures[@]}"; do
  [ "$build" = 0 ] || build_arch "$arch"
  [ "$test" = 0 ] || phase_start "$arch-tests" test_arch "$arch"
done
phase_wait_all
[ "$test" = 0 ] || echo "== ARM builds tested"
