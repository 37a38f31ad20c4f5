#!/usr/bin/env bash
# The test suite on the real Linux USB serial driver (ctest -L vm): a QEMU guest
# with Debian's kernel, whose ftdi_sio drives QEMU's emulated FTDI chips, one per
# case, each wired through a pseudo-terminal to a simulated device of its own on
# this machine. The guest runs the statically linked command line in every case
# at once (tests/vm/guest-cases.sh) and reports on its console; this script pulls
# and plugs adapters when a case asks (QEMU's monitor), then checks each case's
# outcome and what each device received, and fails if anything failed.
#   scripts/vm-tests.sh HOST_TOOL GUEST_TOOL FIXTURES_TOOL WORK_FOLDER
# HOST_TOOL is solvane-upload (it serves the devices), GUEST_TOOL
# solvane-upload-guest, FIXTURES_TOOL web_fixtures (the upload files and what a
# device must receive of each).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
host_tool=$1 guest_tool=$2 fixtures_tool=$3 work=$4
started=$SECONDS

for tool in qemu-system-x86_64 cpio file strip python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "vm tests: cannot run the QEMU guest here: no $tool (bash scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done
if ! ls /boot/vmlinuz-* >/dev/null 2>&1; then
  echo "vm tests: cannot run the QEMU guest here: no Linux kernel in /boot (bash scripts/install-deps.sh installs linux-image-amd64)" >&2
  exit 1
fi

# What the last run left, but the kernel it unpacked (scripts/vm-guest.sh).
mkdir -p "$work"
find "$work" -mindepth 1 -maxdepth 1 ! -name 'vmlinux-*' -exec rm -rf {} +
mkdir -p "$work/files"
"$fixtures_tool" "$work/fixtures" 16384
cp "$work/fixtures"/{basic,long-basic,streamed}.bin "$work/files/"
orlan=(--identification 0x00010007)

# Each case: its name, its adapter's xHCI port, the options of its device. The
# signals' cases stall at frame 100 of 1030 (Orlan, long-basic.bin), the pulled
# ones at frame 20 (the fifth chunk of streamed.bin's sixteen), so that the
# upload is under way when the signal or the pull comes. A plugged adapter takes
# the lowest free ttyUSB number, as the driver gives them: the replugged case's
# adapter comes before the pulled one's, so that it gets its own name back.
cases=(
  "basic 1 ${orlan[*]}"
  "streamed 2"
  "failed 3 --wrong-echo"
  "sigint 4 ${orlan[*]} --lose-frame 100"
  "sigterm 5 ${orlan[*]} --lose-frame 100"
  "sighup 6 ${orlan[*]} --lose-frame 100"
  "replugged 7 --lose-frame 20"
  "pulled 8 --lose-frame 20"
)

declare -A device_pid=()
stop_devices() {
  local name
  for name in "${!device_pid[@]}"; do
    kill -INT "${device_pid[$name]}" 2>/dev/null || true
    wait "${device_pid[$name]}" 2>/dev/null || true
    unset "device_pid[$name]"
  done
}
qemu_pid=
cleanup() {
  [ -z "$qemu_pid" ] || kill "$qemu_pid" 2>/dev/null || true
  stop_devices
}
trap cleanup EXIT

# Starts the simulated device of case $1 with options $3...; the path of its
# pseudo-terminal into ptys[$1].
declare -A ptys=()
start_device() {
  local name=$1 out=$work/device-$1
  shift
  "$host_tool" simulate --record "$out" "$@" >"$out.out" 2>"$out.err" &
  device_pid[$name]=$!
  for _ in $(seq 1 300); do
    ptys[$name]=$(head -n 1 "$out.out" 2>/dev/null || true)
    case "${ptys[$name]}" in /dev/*) return 0 ;; esac
    sleep 0.02
  done
  echo "vm tests: the simulated device of case $name did not start:" >&2
  cat "$out.err" >&2
  exit 1
}

qemu_devices=()
: >"$work/files/ports"
for entry in "${cases[@]}"; do
  read -r name port options <<<"$entry"
  # shellcheck disable=SC2086 # the options are words
  start_device "$name" $options
  echo "$name $port" >>"$work/files/ports"
  qemu_devices+=(-chardev "serial,id=s$port,path=${ptys[$name]}"
    -device "usb-serial,id=adapter$port,bus=xhci.0,port=$port,chardev=s$port")
done

kernel=$(bash "$here/scripts/vm-guest.sh" "$guest_tool" "$work/files" "$work/initramfs.cpio")

# QEMU's human monitor on a unix socket: one command, its answer checked.
monitor() {
  python3 - "$work/monitor.sock" "$1" <<'EOF'
import socket, sys
sock = socket.socket(socket.AF_UNIX)
sock.settimeout(10)
sock.connect(sys.argv[1])
def answer():
    data = b""
    while not data.endswith(b"(qemu) "):
        chunk = sock.recv(4096)
        if not chunk:
            break
        data += chunk
    return data.decode(errors="replace")
answer()
sock.sendall(sys.argv[2].encode() + b"\n")
reply = answer()
lines = [l for l in reply.replace("\r", "").split("\n")[1:] if l and l != "(qemu) "]
if lines:
    sys.exit("vm tests: the monitor answered '%s': %s" % (sys.argv[2], " / ".join(lines)))
EOF
}

# A case asked for its adapter to be pulled or plugged in again (same line).
handle_request() {
  local what=$1 port=$2
  case "$what" in
    pull) monitor "device_del adapter$port" ;;
    plug) monitor "device_add usb-serial,id=again$port,bus=xhci.0,port=$port,chardev=s$port" ;;
  esac
  echo "== $(date +%T.%3N) $what adapter on port $port"
}

# Software emulation: these machines' /dev/kvm cannot boot Debian's kernel.
echo "== booting the guest ($kernel) with ${#cases[@]} adapters"
boot_started=$(date +%s%N)
qemu-system-x86_64 -accel tcg -m 256 -smp 1 -nographic -no-reboot -net none \
  -kernel "$kernel" -initrd "$work/initramfs.cpio" -append 'console=ttyS0 quiet loglevel=1 panic=-1' \
  -device qemu-xhci,id=xhci,p2=8,p3=1 "${qemu_devices[@]}" \
  -monitor "unix:$work/monitor.sock,server,nowait" \
  >"$work/console.log" 2>"$work/qemu.err" </dev/null &
qemu_pid=$!
handled=0
ready_ms=
while kill -0 "$qemu_pid" 2>/dev/null; do
  lines=$(wc -l <"$work/console.log")
  if [ "$lines" -gt "$handled" ]; then
    while read -r word what port; do
      if [ "$word" = vm-request ]; then
        handle_request "$what" "${port%$'\r'}"
      fi
    done < <(sed -n "$((handled + 1)),${lines}p" "$work/console.log")
    if [ -z "$ready_ms" ] && grep -aq "vm-guest: adapters ready" "$work/console.log"; then
      ready_ms=$((($(date +%s%N) - boot_started) / 1000000))
    fi
    handled=$lines
  fi
  if [ $((SECONDS - started)) -gt 300 ]; then
    echo "vm tests: the guest did not finish within 300 s" >&2
    kill "$qemu_pid"
    break
  fi
  sleep 0.05
done
wait "$qemu_pid" || true
qemu_pid=
boot_ms=$((($(date +%s%N) - boot_started) / 1000000))
stop_devices
# The console without the firmware's terminal controls and carriage returns.
sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1bc//g; s/\r$//' "$work/console.log" >"$work/guest.log"

echo "== the guest's console"
grep -av "^  \\|^Booting\\|^SeaBIOS\\|^$" "$work/guest.log" || true

failures=0
failed() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Every case said it passed.
for name in ports $(for entry in "${cases[@]}"; do echo "${entry%% *}"; done); do
  grep -q "^vm-case $name ok" "$work/guest.log" || failed "case $name did not pass in the guest"
done
grep -q "^vm-guest: cases done" "$work/guest.log" || failed "the guest did not finish its cases"

# What the devices received.
device=$work/device
expected=$work/fixtures
frames_at() { awk '{print $1}' "$1/frames.txt" | sort -u | tr '\n' ' '; }
summary() { awk -v key="$2" '$1 == key {print $2}' "$1/summary.txt"; }

diff -q "$expected/basic.expected/records.txt" "$device-basic/records.txt" >/dev/null ||
  failed "basic: the device's records differ from the image's"
[ "$(frames_at "$device-basic")" = "9600 " ] || failed "basic: not every frame at 9600 baud"

diff -q "$expected/streamed.expected/records.txt" "$device-streamed/records.txt" >/dev/null ||
  failed "streamed: the device's records differ from the image's"
cmp -s "$expected/streamed.expected/stream.bin" "$device-streamed/stream.bin" ||
  failed "streamed: the device's stream differs from the image's"
if [ "$(head -n 1 "$device-streamed/frames.txt" | awk '{print $1}')" != 9600 ] ||
  [ "$(tail -n 1 "$device-streamed/frames.txt" | awk '{print $1}')" != 115200 ]; then
  failed "streamed: the line did not go from 9600 to 115200 baud"
fi

# Nothing reached the device after the frame it did not answer.
for name in sigint sigterm sighup; do
  [ "$(summary "$device-$name" frames)" = 100 ] || failed "$name: frames after the unanswered one"
done
[ "$(summary "$device-pulled" frames)" = 20 ] || failed "pulled: frames after the pull"

# The retry: every record twice, the whole stream again after what the first
# attempt had sent, and every frame after the unanswered one at 115200.
if ! diff -q <(cat "$expected/streamed.expected/records.txt"{,}) \
  "$device-replugged/records.txt" >/dev/null; then
  failed "replugged: the device did not receive every record once per attempt"
fi
size=$(stat -c %s "$expected/streamed.expected/stream.bin")
cmp -s "$expected/streamed.expected/stream.bin" <(tail -c "$size" "$device-replugged/stream.bin") ||
  failed "replugged: the stream of the retry differs from the image's"
[ "$(sed '1,/(no answer)/d' "$device-replugged/frames.txt" | awk '{print $1}' | sort -u)" = 115200 ] ||
  failed "replugged: the retry did not connect at 115200 baud"

echo "== the guest: adapters ready after ${ready_ms:-?} ms, powered off after $boot_ms ms; whole suite $((SECONDS - started)) s"
if [ "$failures" -gt 0 ]; then
  echo "== the guest's console, whole:" >&2
  cat "$work/guest.log" >&2
  if [ -s "$work/qemu.err" ]; then
    echo "== QEMU said:" >&2
    cat "$work/qemu.err" >&2
  fi
  echo "vm tests: $failures checks failed (files in $work)" >&2
  exit 1
fi
echo "== vm tests: all ${#cases[@]} cases and the ports listing passed"
