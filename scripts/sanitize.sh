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
# test preset sets the sanitizer's options (a report ends the test). The asan
# build also holds the benchmarks' sources and the soak's program (scripts/soak.sh).
for kind in "${kinds[@]}"; do
  case "$kind" in
    asan | tsan) ;;
    *) echo "unknown sanitizer build: $kind (asan or tsan)" >&2; exit 2 ;;
  esac
  if [ "$build" = 1 ]; then
    echo "== $kind build"
    started=$SECONDS
    cmake --preset "$kind" >/dev/null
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
