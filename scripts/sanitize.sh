#!/usr/bin/env bash
# The whole native test suite under AddressSanitizer + UndefinedBehaviorSanitizer
# (build/asan) and under ThreadSanitizer (build/tsan). Any report fails the run.
# --build-only builds without running the tests, --tests-only runs the tests of
# a build made before (the test command builds first, then runs the tests beside
# its next build).
#   scripts/sanitize.sh [--build-only | --tests-only] [asan|tsan]...   (default: both)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)
build=1 test=1
case "${1:-}" in
  --build-only) test=0; shift ;;
  --tests-only) build=0; shift ;;
esac
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(asan tsan)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

for kind in "${kinds[@]}"; do
  case "$kind" in
    # The soak's program (scripts/soak.sh) is built in the same build, with the
    # benchmarks' sources, which run nowhere else under the sanitizers.
    asan) options=(-DSOLVANE_SANITIZE=ON -DSOLVANE_BENCH=ON) ;;
    tsan) options=(-DSOLVANE_TSAN=ON) ;;
    *) echo "unknown sanitizer build: $kind (asan or tsan)" >&2; exit 2 ;;
  esac
  if [ "$build" = 1 ]; then
    echo "== $kind build"
    started=$SECONDS
    # -O1 as the sanitizers' authors advise: fast enough to run, and reports keep
    # their line numbers (-g1).
    cmake -S . -B "build/$kind" -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -g1" \
      "${options[@]}" >/dev/null
    cmake --build "build/$kind" -j "$jobs"
    echo "== $kind build took $((SECONDS - started)) s"
  fi
  if [ "$test" = 1 ]; then
    echo "== $kind tests"
    started=$SECONDS
    ctest --test-dir "build/$kind" --output-on-failure -j "$jobs"
    echo "== $kind tests took $((SECONDS - started)) s"
  fi
done
[ "$test" = 0 ] || echo "== sanitizer runs passed"
