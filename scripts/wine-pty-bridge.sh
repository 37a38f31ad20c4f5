#!/usr/bin/env bash
# Runs a command (normally a Windows test program under scripts/wine-run.sh)
# with a serial line behind two COM ports of the project's Wine prefix:
#
#   wine-pty-bridge.sh BRIDGE LINE_COM CONTROL_COM -- COMMAND...
#
# BRIDGE is tests/tools/pty_bridge.cpp built for this machine. It creates the
# pseudo-terminals natively and links dosdevices/comLINE_COM and
# comCONTROL_COM to them; Wine looks a COM port up there each time it is
# opened, so a running wineserver needs no restart. Numbers from 41 up stay
# clear of the links Wine rewrites for /dev/ttyS* when it starts. The command
# finds the two port names in SOLVANE_TEST_LINE_PORT and
# SOLVANE_TEST_CONTROL_PORT. The bridge ends with this script.
set -euo pipefail
if [ $# -lt 5 ] || [ "$4" != "--" ]; then
  echo "usage: $0 BRIDGE LINE_COM CONTROL_COM -- COMMAND..." >&2
  exit 2
fi
bridge=$1 line=$2 control=$3
shift 4
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
dosdevices=$WINEPREFIX/dosdevices
if [ ! -d "$dosdevices" ]; then
  echo "$0: no Wine prefix at $WINEPREFIX (source scripts/wine-env.sh first)" >&2
  exit 1
fi

ready=$(mktemp)
"$bridge" "$dosdevices/com$line" "$dosdevices/com$control" $$ >"$ready" &
bridge_pid=$!
cleanup() {
  kill "$bridge_pid" 2>/dev/null || true
  wait "$bridge_pid" 2>/dev/null || true
  rm -f "$ready"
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
