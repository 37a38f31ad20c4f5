#!/usr/bin/env bash
# Prepares the Windows tests' surroundings: a virtual display on :99 and the
# project's own Wine prefix, which it creates on first use. Meant to be
# sourced (it exports WINEPREFIX, DISPLAY and the rest); safe to run again.
solvane_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$solvane_root/build/wineprefix}
# No .NET or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEDEBUG=${WINEDEBUG:--all}
export DISPLAY=${DISPLAY:-:99}
if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  for _ in $(seq 1 50); do
    xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
# One Wine session serves all the test programs of a run. It is started here,
# with its output discarded, rather than by the first test program: then
# Wine's background processes neither write into a test's log nor hold the
# test runner's output pipes open, and each program starts in a fraction of a
# second. It ends a minute after the last Windows program has ended. Starting
# it when one is already running changes nothing.
wineserver -p60 </dev/null >/dev/null 2>&1 || true
wine wineboot </dev/null >/dev/null 2>&1 || true
