#!/usr/bin/env bash
# The web uploader's tests: the page as dist/ holds it (made by package-web.sh), in
# Debian's headless Chromium driven by Playwright, against the simulated device of
# the native build. playwright-core comes from npm, as web/package-lock.json pins it
# (from npm's cache when it is there).
#   scripts/web-test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
native=$here/build/native

[ -f "$native/CMakeCache.txt" ] ||
  cmake --preset native >/dev/null
cmake --build "$native" -j 2 --target solvane-upload web_fixtures >/dev/null
bash scripts/package-web.sh >/dev/null

(cd web && npm ci --prefer-offline --no-audit --no-fund >/dev/null)
echo "== web page in Chromium"
(cd web && node --test --test-concurrency=1 tests/)
