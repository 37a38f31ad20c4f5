#!/usr/bin/env bash
# The WebAssembly build (Debian's emscripten): the engine module for the web page,
# in two forms (build/web/solvane_engine.js + .wasm, and solvane_engine_single.js
# with the WebAssembly inside), the engine's own tests run under Node, the module's
# page API with a scripted host, and the module's smoke test: a firmware upload through the page's API to the simulated
# device on a pseudo-terminal (needs the native solvane-upload, built if missing).
# The first two are the web preset's tests (ctest --preset web).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=${SOLVANE_JOBS:-$(nproc)}
started=$SECONDS

echo "== WebAssembly build"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"

echo "== engine tests and the engine module's page API under Node"
ctest --preset web

echo "== engine module against the simulated device (Node)"
if [ ! -x build/native/solvane-upload ]; then
  cmake --preset native >/dev/null
  cmake --build --preset native -j "$jobs" --target solvane-upload
fi
node web/node/engine_smoke.js build/native/solvane-upload build/web/solvane_engine.js \
  build/web/smoke
echo "== WebAssembly build and tests took $((SECONDS - started)) s"
