#!/usr/bin/env bash
# Runs a command (normally a Windows test program under scripts/wine-run.sh)
# with a serial line behind two COM ports of the project's Wine prefix:
#
#   wine-pty-bridge.sh BRIDGE -- COMMAND...
#
# BRIDGE is tests/tools/pty_bridge.cpp built for this machine. It creates the
# pseudo-terminals natively and links dosdevices/comN (the line) and
# comN+1 (its control port) to them. Wine looks a COM port up there each time
# it is opened, so a running wineserver needs no restart. N is the first free
# odd number from 41 up, claimed with a lock directory, so that test runs that
# share the prefix never share a line; numbers that high stay clear of the
# links Wine rewrites for /dev/ttyS* when it starts. The command finds the two
# port names in SOLVANE_TEST_LINE_PORT and SOLVANE_TEST_CONTROL_PORT. The
# bridge and the claim end with this script.
set -euo pipefail
if [ $# -lt 3 ] || [ "$2" != "--" ]; then
  echo "usage: $0 BRIDGE -- COMMAND..." >&2
  exit 2
fi
bridge=$1
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
dosdevices=$WINEPREFIX/dosdevices
if [ ! -d "$dosdevices" ]; then
  echo "$0: no Wine prefix at $WINEPREFIX (source scripts/wine-env.sh first)" >&2
  exit 1
fi

locks=$WINEPREFIX/solvane-port-locks
mkdir -p "$locks"
claim=""
for n in $(seq 41 2 97); do
  lock=$locks/com$n
  if ! mkdir "$lock" 2>/dev/null; then
    # A claim whose owner has gone is stale: take it over.
    owner=$(cat "$lock/owner" 2>/dev/null || true)
    if [ -z "$owner" ] || kill -0 "$owner" 2>/dev/null; then
      continue
    fi
    rm -rf "$lock"
    mkdir "$lock" 2>/dev/null || continue
  fi
  echo $$ >"$lock/owner"
  claim=$lock line=$n control=$((n + 1))
  break
done
if [ -z "$claim" ]; then
  echo "$0: no free COM port pair from COM41 up" >&2
  exit 1
fi

ready=$(mktemp)
"$bridge" "$dosdevices/com$line" "$dosdevices/com$control" $$ >"$ready" &
bridge_pid=$!
cleanup() {
  kill "$bridge_pid" 2>/dev/null || true
  wait "$bridge_pid" 2>/dev/null || true
  rm -f "$ready"
  rm -rf "$claim"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  grep -q ready "$ready" && break
  if ! kill -0 "$bridge_pid" 2>/dev/null; then
    echo "$0: the pty bridge did not start" >&2
    exit 1
  fi
  sleep 0.1
done
grep -q ready "$ready" || { echo "$0: the pty bridge did not get ready" >&2; exit 1; }

export SOLVANE_TEST_LINE_PORT=COM$line SOLVANE_TEST_CONTROL_PORT=COM$control
status=0
"$@" || status=$?
exit $status
