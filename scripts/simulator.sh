# Sourced by the scripts that run an upload against the simulated device:
#   start_simulator TOOL FOLDER BAUD [OPTION...]
#                      starts `TOOL simulate` at BAUD (with the further simulate
#                      OPTIONs), recording what it receives in FOLDER/received;
#                      sets $port to its pseudo-terminal and $simulator to its pid
#   stop_simulator     ends it (also on exit)
simulator=
port=
start_simulator() {
  local tool=$1 folder=$2 baud=$3
  shift 3
  # A device started before in this folder left its output: it goes first, or a
  # busy machine may read its line before the new device's shell empties the file.
  rm -f "$folder/simulator.out" "$folder/simulator.err"
  "$tool" simulate --initial-baud "$baud" --record "$folder/received" "$@" \
    >"$folder/simulator.out" 2>"$folder/simulator.err" &
  simulator=$!
  # The device names its line on the first line of its output, once it serves.
  for _ in $(seq 1 300); do
    port=$(head -n 1 "$folder/simulator.out" 2>/dev/null || true)
    case "$port" in /dev/*) return 0 ;; esac
    kill -0 "$simulator" 2>/dev/null || break
    sleep 0.1
  done
  echo "$0: the simulated device did not name its line (it said: '$port'):" >&2
  cat "$folder/simulator.err" >&2
  exit 1
}
stop_simulator() {
  if [ -n "$simulator" ] && kill -0 "$simulator" 2>/dev/null; then
    # It may end between the two: a clean-up on exit must go on all the same.
    kill -INT "$simulator" 2>/dev/null || true
    wait "$simulator" || true
  fi
  simulator=
}
trap stop_simulator EXIT
