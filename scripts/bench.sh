#!/usr/bin/env bash
# The benchmarks of BENCHMARKS.md, from one run (about 6 minutes; not part of CI).
# Builds the native uploader (Release) in build/bench and, unless --no-wine, the
# Windows uploader in build/bench-win to run under Wine beside it. The figures go
# to standard output and to build/bench/results.md.
#   scripts/bench.sh [--quick] [--no-wine] [--only wire|adapter|throughput|cost|scaling]
# Run it on a quiet machine: the figures are about latency, and other work on the
# same cores shows up in them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)
quick=() only=() wine=1
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=(--quick) ;;
    --no-wine) wine=0 ;;
    --only) only=(--only "${2:-}"); shift ;;
    *) echo "usage: $0 [--quick] [--no-wine] [--only wire|adapter|throughput|cost|scaling]" >&2; exit 2 ;;
  esac
  shift
done

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DSOLVANE_BENCH=ON -DSOLVANE_TESTS=OFF >/dev/null
# solvane-line-device: the paced device of the web page's benchmarks (web/tests/bench.js).
cmake --build build/bench -j "$jobs" --target solvane-upload solvane-bench solvane-line-device >/dev/null
args=(--cli "$here/build/bench/solvane-upload" "${quick[@]}" "${only[@]}")
if [ "$wine" = 1 ] && command -v wine >/dev/null; then
  cmake -S . -B build/bench-win -DCMAKE_BUILD_TYPE=Release -DSOLVANE_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build build/bench-win -j "$jobs" --target solvane-upload >/dev/null
  source scripts/wine-env.sh
  # COM201: clear of the pairs the test bridge claims (41..98).
  args+=(--wine-exe "$here/build/bench-win/solvane-upload.exe" --wine-com 201)
fi
build/bench/bench/solvane-bench "${args[@]}" | tee build/bench/results.md
