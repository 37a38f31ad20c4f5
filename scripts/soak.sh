#!/usr/bin/env bash
# Fault soak: uploads in a row against the simulated device, each with a random
# fault, each followed by a reconnect and a clean upload that must leave the device
# byte-identical to the file. Built in the AddressSanitizer and
# UndefinedBehaviorSanitizer build (build/asan, shared with scripts/sanitize.sh,
# configured the same), so that a memory fault is a crash.
#   scripts/soak.sh [ROUNDS] [SEED]      (default 200 rounds, a random seed)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
rounds=${1:-200}
seed=${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
jobs=$(nproc)

cmake --preset asan >/dev/null
# With the paced device of the web page's benchmarks, so that it keeps building.
cmake --build build/asan -j "$jobs" --target solvane-soak solvane-line-device

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== soak: $rounds rounds, seed $seed (rerun: scripts/soak.sh $rounds $seed)"
started=$SECONDS
# A hang that the soak's own deadlines miss still ends here.
timeout --kill-after=30 $((rounds * 20 + 120)) build/asan/bench/solvane-soak --rounds "$rounds" --seed "$seed"
echo "== soak took $((SECONDS - started)) s"
