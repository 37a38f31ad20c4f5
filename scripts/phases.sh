#!/usr/bin/env bash
# Phases that run in the background of a test script, beside its other work: each
# phase's output goes to a log of its own (build/logs/NAME.log), printed whole when
# the phase is waited for, and a phase that failed fails the script there. A
# script that ends early (a failure in front) stops the phases still running.
# Sourced by scripts/test-all.sh and the scripts it runs; after sourcing:
#   phase_start NAME COMMAND...   COMMAND in the background
#   phase_wait NAME...            waits for each phase named; exits 1 if one failed
#   phase_wait_all                waits for every phase still running
# Each phase is a process group of its own (job control), so that stopping it
# stops what it started.
set -m
phase_logs=$(pwd)/build/logs
mkdir -p "$phase_logs"
declare -A phase_pid=()
declare -a phase_order=()

phase_start() {
  local name=$1
  shift
  local log=$phase_logs/$name.log
  echo "== $name: in the background (log: $log)"
  (
    set +e
    started=$SECONDS
    started_at=$(date +%T)
    # Stops at the first failure, as the scripts do (a function too).
    (
      set -e
      "$@"
    )
    status=$?
    echo "== $name (in the background) took $((SECONDS - started)) s, from $started_at to $(date +%T)"
    exit "$status"
  ) >"$log" 2>&1 </dev/null &
  phase_pid[$name]=$!
  phase_order+=("$name")
}

phase_wait() {
  local name status
  for name in "$@"; do
    status=0
    wait "${phase_pid[$name]}" || status=$?
    unset "phase_pid[$name]"
    echo "== $name (from the background) ================================"
    cat "$phase_logs/$name.log"
    if [ "$status" -ne 0 ]; then
      echo "== $name FAILED (exit $status); its log: $phase_logs/$name.log" >&2
      exit 1
    fi
  done
}

phase_wait_all() {
  local name
  for name in "${phase_order[@]}"; do
    [ -z "${phase_pid[$name]:-}" ] || phase_wait "$name"
  done
}

# On the way out with phases still running (something failed): stop them, and say
# which and where their logs are.
phase_stop_running() {
  local name
  for name in "${phase_order[@]}"; do
    [ -n "${phase_pid[$name]:-}" ] || continue
    echo "== $name stopped unfinished; its log so far: $phase_logs/$name.log" >&2
    kill -TERM -- "-${phase_pid[$name]}" 2>/dev/null || true
  done
}
trap phase_stop_running EXIT
