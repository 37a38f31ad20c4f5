#!/usr/bin/env bash
# The whole native test suite under AddressSanitizer + UndefinedBehaviorSanitizer
# (build/asan) and under ThreadSanitizer (build/tsan). Any report fails the run.
#   scripts/sanitize.sh [asan|tsan]...      (default: both)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(asan tsan)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

for kind in "${kinds[@]}"; do
  case "$kind" in
    # The soak (scripts/soak.sh) adds its program to the same build when it runs.
    asan) options=(-DSOLVANE_SANITIZE=ON) ;;
    tsan) options=(-DSOLVANE_TSAN=ON) ;;
    *) echo "unknown sanitizer build: $kind (asan or tsan)" >&2; exit 2 ;;
  esac
  echo "== $kind build"
  # -O1 as the sanitizers' authors advise: fast enough to run, and reports keep
  # their line numbers (-g1).
  cmake -S . -B "build/$kind" -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -g1" \
    "${options[@]}" >/dev/null
  cmake --build "build/$kind" -j "$jobs"
  echo "== $kind tests"
  ctest --test-dir "build/$kind" --output-on-failure -j "$jobs"
done
echo "== sanitizer runs passed"
