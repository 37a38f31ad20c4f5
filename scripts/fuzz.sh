#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs each for a bounded time,
# starting from the seed corpora in fuzz/corpus. Fails if any target finds a crash,
# a sanitizer report, a broken check or a hang; the input is left in
# build/fuzz/artifacts. fuzz/corpus is regenerated with build/fuzz/fuzz/make_seeds.
# A fuzzer keeps one core busy: as many targets run at once as there are cores
# (SOLVANE_FUZZ_AT_ONCE to choose), each for its full time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 60)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${1:-60}
jobs=$(nproc)
at_once=${SOLVANE_FUZZ_AT_ONCE:-$jobs}
targets=(fuzz_reply_stream fuzz_channel fuzz_upload_file fuzz_catalogue)

# The fuzz preset: clang, the sanitizers, libFuzzer's instrumentation.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

mkdir -p build/fuzz/artifacts
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target for its time; its whole output goes to build/fuzz/TARGET.log.
fuzz_target() {
  local target=$1
  # New inputs go to the work folder; the committed seeds stay as they are.
  local work=build/fuzz/work/$target
  mkdir -p "$work"
  # -timeout catches an input that makes the engine loop without end.
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$target-" \
    "$work" "fuzz/corpus/$target" >"build/fuzz/$target.log" 2>&1
}

failed=()
declare -A running=()  # pid -> target
# Waits for one running target and reports it.
collect() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  local target=${running[$pid]}
  unset "running[$pid]"
  local log=build/fuzz/$target.log
  echo "== $target done"
  grep -E '^INFO: seed corpus|^#[0-9]+[[:space:]]+DONE|number_of_executed_units|fuzz check|ERROR|SUMMARY|Test unit written' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "$target FAILED (exit $status); see $log and build/fuzz/artifacts" >&2
    failed+=("$target")
  fi
}
for target in "${targets[@]}"; do
  [ "${#running[@]}" -lt "$at_once" ] || collect
  echo "== $target for ${seconds}s"
  fuzz_target "$target" &
  running[$!]=$target
done
while [ "${#running[@]}" -gt 0 ]; do
  collect
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "== fuzzing passed"
