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

# Each kind is a preset of CMakePresets.json: -O1 as the sanitizers' authors
# advise (fast enough to run, and reports keep their line numbers with -g1); its
# test preset sets the sanitizer's options (a report ends the test).
for kind in "${kinds[@]}"; do
  case "$kind" in
    # The soak's program (scripts/soak.sh) is built in the same build, with the
    # benchmarks' sources, which run nowhere else under the sanitizers.
    asan) options=(-DSOLVANE_BENCH=ON) ;;
    tsan) options=() ;;
    *) echo "unknown sanitizer build: $kind (asan or tsan)" >&2; exit 2 ;;
  esac
  if [ "$build" = 1 ]; then
    echo "== $kind build"
    started=$SECONDS
    cmake --preset "$kind" "${options[@]}" >/dev/null
    cmake --build --preset "$kind" -j "$jobs"
    echo "== $kind build took $((SECONDS - started)) s"
  fi
  if [ "$test" = 1 ]; then
    echo "== $kind tests"
    started=$SECONDS
    ctest --preset "$kind" -j "$jobs"
    echo "== $kind tests took $((SECONDS - started)) s"
  fi
done
[ "$test" = 0 ] || echo "== sanitizer runs passed"
