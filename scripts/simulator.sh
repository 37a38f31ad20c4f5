# Sourced by the scripts that run an upload against the simulated device:
#   start_simulator TOOL FOLDER BAUD   starts `TOOL simulate` at BAUD, recording what
#                                      it receives in FOLDER/received; sets $port to
#                                      its pseudo-terminal and $simulator to its pid
#   stop_simulator                     ends it (also on exit)
simulator=
port=
start_simulator() {
  local tool=$1 folder=$2 baud=$3
  # A device started before in this folder left its output: it goes first, or a
  # busy machine may read its line before the new device's shell empties the file.
  rm -f "$folder/simulator.out" "$folder/simulator.err"
  "$tool" simulate --initial-baud "$baud" --record "$folder/received" \
    >"$folder/simulator.out" 2>"$folder/simulator.err" &
  simulator=$!
  for _ in $(seq 1 100); do
    [ -s "$folder/simulator.out" ] && break
    kill -0 "$simulator" 2>/dev/null || break
    sleep 0.1
  done
  port=$(head -n 1 "$folder/simulator.out")
  if [ -z "$port" ]; then
    echo "The simulator did not start:" >&2
    cat "$folder/simulator.err" >&2
    exit 1
  fi
}
stop_simulator() {
  if [ -n "$simulator" ] && kill -0 "$simulator" 2>/dev/null; then
    kill -INT "$simulator"
    wait "$simulator" || true
  fi
  simulator=
}
trap stop_simulator EXIT
