#!/usr/bin/env bash
# The main job on a machine without a device: installs what is missing, builds
# solvane-upload, writes a sample Quenda firmware image with the project's image
# builder, starts a simulated Quenda handset on a pseudo-terminal, uploads the
# image to it at 115200 baud and checks that the device received it intact.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/install-deps.sh demo

echo "== Building solvane-upload"
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DSOLVANE_TESTS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" --target solvane-upload >/dev/null
tool=build/demo/solvane-upload
run=build/demo/run
rm -rf "$run"
mkdir -p "$run"

source "$here/scripts/simulator.sh"

echo
echo "== A sample Quenda firmware image, made by the project's image builder"
"$tool" make-sample "$run/quenda-sample.bin" --expected "$run/expected"
"$tool" info "$run/quenda-sample.bin"

echo
echo "== Starting the simulated Quenda handset (in its bootloader at 115200 baud)"
start_simulator "$tool" "$run" 115200
echo "The handset answers on $port"

echo
echo "== solvane-upload upload --port $port --baud 115200 quenda-sample.bin"
"$tool" upload --port "$port" --baud 115200 "$run/quenda-sample.bin"

echo
echo "== What the device received"
stop_simulator
cat "$run/received/records.txt"
echo "stream: $(wc -c <"$run/received/stream.bin") bytes"
cmp "$run/expected/stream.bin" "$run/received/stream.bin"
diff "$run/expected/records.txt" "$run/received/records.txt"
echo "Device content matches the image: OK"
