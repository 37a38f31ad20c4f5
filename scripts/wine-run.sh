#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, in the project's own Wine
# prefix (made by scripts/test-all.sh) and on its virtual display.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build/wineprefix}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree=;mshtml="}
export WINEDEBUG=${WINEDEBUG:--all}
export DISPLAY=${DISPLAY:-:99}
exec wine "$@"
