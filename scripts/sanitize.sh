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

# Each kind is a preset of CMakePresets.json: -O1 as the sanitizers' authors
# advise (fast enough to run, and reports keep their line numbers with -g1); its
# test preset sets the sanitizer's options (a report ends the test). The soak
# (scripts/soak.sh) adds its program to the same asan build when it runs.
for kind in "${kinds[@]}"; do
  case "$kind" in
    asan | tsan) ;;
    *) echo "unknown sanitizer build: $kind (asan or tsan)" >&2; exit 2 ;;
  esac
  echo "== $kind build"
  cmake --preset "$kind" >/dev/null
  cmake --build --preset "$kind" -j "$jobs"
  echo "== $kind tests"
  ctest --preset "$kind" -j "$jobs"
done
echo "== sanitizer runs passed"
