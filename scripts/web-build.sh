#!/usr/bin/env bash
# The WebAssembly build (Debian's emscripten): the engine module for the web page,
# in two forms (build/web/solvane_engine.js + .wasm, and solvane_engine_single.js
# with the WebAssembly inside), the engine's own tests run under Node, the module's
# page API with a scripted host, and the module's smoke test: a firmware upload through the page's API to the simulated
# device on a pseudo-terminal (needs the native solvane-upload, built if missing).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=${SOLVANE_JOBS:-$(nproc)}
started=$SECONDS

echo "== WebAssembly build"
emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/web -j "$jobs" --target solvane_engine solvane_engine_single tests_web

echo "== engine tests under Node"
# The test program is one file (the WebAssembly inside) and reads its fixtures from
# the real file system; run from the build folder so that nothing lands elsewhere.
(cd build/web && node tests_web.js)

echo "== engine module's page API (Node)"
node web/node/engine_api_test.js build/web/solvane_engine.js

echo "== engine module against the simulated device (Node)"
if [ ! -x build/native/solvane-upload ]; then
  cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/native -j "$jobs" --target solvane-upload
fi
node web/node/engine_smoke.js build/native/solvane-upload build/web/solvane_engine.js \
  build/web/smoke
echo "== WebAssembly build and tests took $((SECONDS - started)) s"
