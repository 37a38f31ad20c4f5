#!/usr/bin/env bash
# Makes the initramfs of the test guest on the real USB serial driver: busybox,
# the USB serial modules of this machine's Debian kernel, the statically linked
# command line, the upload files and the guest's test script as its init.
#   scripts/vm-guest.sh GUEST_TOOL FILES_FOLDER INITRAMFS
# GUEST_TOOL is solvane-upload-guest (the command line linked statically), every
# file of FILES_FOLDER goes to /files in the guest. Prints the kernel to boot it
# with.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
guest_tool=$1 files=$2 initramfs=$3

# The newest kernel that linux-image-amd64 installed, and its modules.
kernel=$(ls -1 /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$kernel" ]; then
  echo "vm tests: no Linux kernel in /boot: install linux-image-amd64 (bash scripts/install-deps.sh)" >&2
  exit 1
fi
release=${kernel#/boot/vmlinuz-}
modules=/lib/modules/$release/kernel/drivers/usb
# The order in which they depend on each other; in this kernel they are modules,
# not built in, and not compressed.
wanted=(common/usb-common core/usbcore host/xhci-hcd host/xhci-pci serial/usbserial serial/ftdi_sio)
for module in "${wanted[@]}"; do
  if [ ! -f "$modules/$module.ko" ]; then
    echo "vm tests: the kernel $release has no module $module.ko" >&2
    exit 1
  fi
done
busybox=/bin/busybox
if ! file -L "$busybox" 2>/dev/null | grep -q "statically linked"; then
  echo "vm tests: no statically linked busybox: install busybox-static (bash scripts/install-deps.sh)" >&2
  exit 1
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,dev,proc,sys,tmp,modules,files}
cp "$busybox" "$root/bin/busybox"
# Every applet a link to busybox, except busybox itself (it would replace the binary).
for applet in $("$busybox" --list); do
  [ "$applet" = busybox ] || ln -s busybox "$root/bin/$applet"
done
for module in "${wanted[@]}"; do
  cp "$modules/$module.ko" "$root/modules/"
done
printf '%s.ko\n' "${wanted[@]##*/}" >"$root/modules/order"
# Without its debugging information: the guest reads the archive into memory.
strip -o "$root/bin/solvane-upload" "$guest_tool"
cp -r "$files"/. "$root/files/"
cp "$here/tests/vm/guest-init.sh" "$root/init"
cp "$here/tests/vm/guest-cases.sh" "$root/bin/guest-cases.sh"
chmod +x "$root/init" "$root/bin/guest-cases.sh"
(cd "$root" && find . | cpio -o -H newc --quiet) >"$initramfs"

# Under software emulation the guest takes seconds to unpack its own kernel; the
# host does it in a fraction of one. The kernel inside is an ELF file that QEMU
# boots directly (Debian's has the PVH entry point, CONFIG_PVH). Kept beside the
# initramfs as long as the kernel is the same.
unpacked=$(dirname "$initramfs")/vmlinux-$release
if [ ! -s "$unpacked" ] || [ "$unpacked" -ot "$kernel" ]; then
  python3 - "$kernel" "$unpacked" <<'EOF'
import lzma, sys
packed = open(sys.argv[1], "rb").read()
# The payload of a bzImage made with CONFIG_KERNEL_XZ: one xz stream.
start = packed.find(b"\xfd7zXZ\x00")
inner = lzma.LZMADecompressor().decompress(packed[start:]) if start >= 0 else b""
if not inner.startswith(b"\x7fELF"):
    sys.exit(0)  # another compression: the guest boots the packed kernel
open(sys.argv[2], "wb").write(inner)
EOF
fi
if [ -s "$unpacked" ]; then
  echo "$unpacked"
else
  echo "$kernel"
fi
