#!/bin/sh
# The cases the test guest runs on the real ftdi_sio driver, all at once: each
# has an adapter of its own (QEMU's FTDI chip on xHCI port N, wired to a
# simulated device of its own on the host; scripts/vm-tests.sh sets them up and
# checks what each device received). Each case says on the console
#   vm-case NAME ok DETAILS   or   vm-case NAME FAILED WHY
# followed, when it failed, by the command line's output. A case that needs the
# adapter pulled or plugged in asks the host:  vm-request pull|plug N.
files=/files
work=/tmp

say() { echo "$*"; }

# Milliseconds since the guest's boot.
now_ms() {
  read -r up _ </proc/uptime
  echo $((${up%.*} * 1000 + 1${up#*.} * 10 - 1000))
}

# The tty of the adapter on xHCI port $1, from sysfs (no udev in this guest).
tty_of() {
  for d in /sys/bus/usb-serial/devices/ttyUSB*; do
    case $(readlink -f "$d") in */usb1/1-"$1"/*) echo "/dev/${d##*/}" ;; esac
  done
}

latency_of() { cat "/sys/bus/usb-serial/devices/${1#/dev/}/latency_timer" 2>/dev/null; }

# Waits up to $3 seconds for text $2 in file $1.
wait_for() {
  tries=$(($3 * 20))
  while [ "$tries" -gt 0 ]; do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
    tries=$((tries - 1))
  done
  return 1
}

# Waits up to $2 seconds for the upload of case $1 to stall: under way, and its
# output unchanged for a second (the device does not answer a frame).
wait_stalled() {
  tries=$(($2 * 4))
  last=
  while [ "$tries" -gt 0 ]; do
    sleep 0.25
    size=$(wc -c <"$work/$1.out")
    if grep -q "^Uploading: " "$work/$1.out"; then
      case $last in *" $size $size $size $size") return 0 ;; esac
    fi
    last="$last $size"
    tries=$((tries - 1))
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end; its exit code in $status. With
# a tty as $3, $during is 1 if its latency timer was seen at 1 ms meanwhile.
wait_exit() {
  status=
  during=0
  tries=$(($2 * 20))
  while kill -0 "$1" 2>/dev/null && [ "$tries" -gt 0 ]; do
    if [ -n "${3:-}" ] && [ "$(latency_of "$3")" = 1 ]; then
      during=1
    fi
    sleep 0.05
    tries=$((tries - 1))
  done
  if kill -0 "$1" 2>/dev/null; then
    kill -KILL "$1"
    status=hung
  fi
  wait "$1"
  code=$?
  [ "$status" = hung ] || status=$code
}

# Every case starts at $cases_started; each says when it ended.
pass() { say "vm-case $1 ok $2; ended $(($(now_ms) - cases_started)) ms after the start"; }
fail() {
  say "vm-case $1 FAILED $2"
  for f in "$work/$1".out "$work/$1".err; do
    [ -f "$f" ] && sed "s/^/  $1 ${f##*.}: /" "$f"
  done
}

# Runs solvane-upload for case $1 in the background: its pid in $pid.
start_upload() {
  name=$1
  shift
  solvane-upload upload "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
}

# ports names the adapter; then a basic upload (an Orlan controller at 9600)
# with the latency timer as it was before and after.
case_basic() {
  tty=$(tty_of "$1")
  solvane-upload ports >"$work/ports.out" 2>&1
  line=$(grep "^$tty " "$work/ports.out")
  case $line in
    *"ftdi_sio, USB 0403:6001 "*"; FTDI chip, latency timer 0 ms"*) pass ports "$line" ;;
    *) fail ports "no adapter line for $tty" ;;
  esac
  started=$(now_ms)
  start_upload basic --port "$tty" "$files/basic.bin"
  wait_exit "$pid" 120 "$tty"
  took=$(($(now_ms) - started))
  after=$(latency_of "$tty")
  if [ "$status" = 0 ] && grep -q "^Upload finished.$" "$work/basic.out" &&
    [ "$during" = 1 ] && [ "$after" = 0 ]; then
    pass basic "in $took ms, latency timer 1 during, $after after"
  else
    fail basic "exit $status, latency timer 1 seen during: $during, $after after"
  fi
}

# A firmware image streamed to a Quenda handset, the line switched to 115200.
case_streamed() {
  tty=$(tty_of "$1")
  started=$(now_ms)
  start_upload streamed --port "$tty" "$files/streamed.bin"
  wait_exit "$pid" 120
  took=$(($(now_ms) - started))
  if [ "$status" = 0 ] && grep -q "^Upload finished.$" "$work/streamed.out"; then
    pass streamed "in $took ms"
  else
    fail streamed "exit $status"
  fi
}

# The device answers a SyncRecord with a wrong echo: exit 1, the timer put back.
case_failed() {
  tty=$(tty_of "$1")
  start_upload failed --port "$tty" "$files/streamed.bin"
  wait_exit "$pid" 120 "$tty"
  after=$(latency_of "$tty")
  if [ "$status" = 1 ] && grep -q "^Error:" "$work/failed.out" && [ "$during" = 1 ] &&
    [ "$after" = 0 ]; then
    pass failed "exit 1, latency timer 1 during, $after after"
  else
    fail failed "exit $status, latency timer 1 seen during: $during, $after after"
  fi
}

# The device stops answering mid-upload; the signal ends the run: exit 130, the
# low latency taken during the upload and put back after.
case_signal() {
  name=$1 signal=$2 tty=$(tty_of "$3")
  start_upload "$name" --port "$tty" --timeout 600 "$files/long-basic.bin"
  if ! wait_stalled "$name" 60; then
    kill -KILL "$pid"
    fail "$name" "the upload did not stall"
    return
  fi
  stalled=$(latency_of "$tty")
  kill -"$signal" "$pid"
  wait_exit "$pid" 30
  after=$(latency_of "$tty")
  if [ "$status" = 130 ] && [ "$stalled" = 1 ] && [ "$after" = 0 ] &&
    grep -q "^Interrupted: closing the port.$" "$work/$name.err"; then
    pass "$name" "exit 130, latency timer $stalled during, $after after"
  else
    fail "$name" "exit $status, latency timer $stalled during, $after after"
  fi
}

# The adapter pulled under a stalled upload (--timeout 600): exit 1 at once.
case_pulled() {
  tty=$(tty_of "$1")
  start_upload pulled --port "$tty" --timeout 600 "$files/streamed.bin"
  if ! wait_stalled pulled 60; then
    kill -KILL "$pid"
    fail pulled "the upload did not stall"
    return
  fi
  pulled=$(now_ms)
  say "vm-request pull $1"
  wait_exit "$pid" 60
  took=$(($(now_ms) - pulled))
  if [ "$status" = 1 ] &&
    grep -q "^The serial port went away during the upload: $tty\. " "$work/pulled.err"; then
    pass pulled "exit 1, $took ms after the request to pull"
  else
    fail pulled "exit $status"
  fi
}

# Pulled and plugged in again: --wait finds the port, --retries uploads again at
# the speed the device last answered (115200), and the upload finishes.
case_replugged() {
  tty=$(tty_of "$1")
  start_upload replugged --port "$tty" --timeout 600 --retries 1 --wait 30 "$files/streamed.bin"
  if ! wait_stalled replugged 60; then
    kill -KILL "$pid"
    fail replugged "the upload did not stall"
    return
  fi
  say "vm-request pull $1"
  if ! wait_for "$work/replugged.err" "^Waiting up to 30 s for $tty" 60; then
    kill -KILL "$pid"
    fail replugged "no wait for the port"
    return
  fi
  say "vm-request plug $1"
  wait_exit "$pid" 120
  if [ "$status" = 0 ] && grep -q "^Upload finished.$" "$work/replugged.out" &&
    grep -q "connecting again at 115200 baud" "$work/replugged.err"; then
    pass replugged "exit 0 after the retry at 115200"
  else
    fail replugged "exit $status"
  fi
}

# Every adapter the host attached (its ports in /files/ports) is there first.
expected=$(wc -l <"$files/ports")
for _ in $(seq 1 1200); do
  [ "$(ls /sys/bus/usb-serial/devices 2>/dev/null | wc -l)" -ge "$expected" ] && break
  sleep 0.05
done
cases_started=$(now_ms)
say "vm-guest: adapters ready at $cases_started ms"

while read -r name port; do
  case $name in
    basic) case_basic "$port" & ;;
    streamed) case_streamed "$port" & ;;
    failed) case_failed "$port" & ;;
    sigint) case_signal sigint INT "$port" & ;;
    sigterm) case_signal sigterm TERM "$port" & ;;
    sighup) case_signal sighup HUP "$port" & ;;
    pulled) case_pulled "$port" & ;;
    replugged) case_replugged "$port" & ;;
    *) say "vm-case $name FAILED unknown case" ;;
  esac
done <"$files/ports"
wait
say "vm-guest: cases done at $(now_ms) ms"
