#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs each for a bounded time,
# starting from the seed corpora in fuzz/corpus. Fails if any target finds a crash,
# a sanitizer report, a broken check or a hang; the input is left in
# build/fuzz/artifacts. fuzz/corpus is regenerated with build/fuzz/fuzz/make_seeds.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 60)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${1:-60}
jobs=$(nproc)
targets=(fuzz_reply_stream fuzz_channel fuzz_upload_file)

# The fuzz preset: clang, the sanitizers, libFuzzer's instrumentation.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

mkdir -p build/fuzz/artifacts
failed=()
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
  echo "== $target for ${seconds}s"
  # New inputs go to the work folder; the committed seeds stay as they are.
  work=build/fuzz/work/$target
  mkdir -p "$work"
  log=build/fuzz/$target.log
  # -timeout catches an input that makes the engine loop without end.
  status=0
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$target-" \
    "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  grep -E '^INFO: seed corpus|^#[0-9]+[[:space:]]+DONE|number_of_executed_units|fuzz check|ERROR|SUMMARY|Test unit written' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "$target FAILED (exit $status); see $log and build/fuzz/artifacts" >&2
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "== fuzzing passed"
