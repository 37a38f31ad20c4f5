#!/bin/sh
# The test guest's init: mounts what the command line reads (sysfs, devtmpfs),
# loads the USB serial driver, waits for the adapters and runs the cases.
# The archive holds no device nodes (making one needs root): the kernel found
# no console to give init, so its output goes to the console once devtmpfs has it.
mount -t devtmpfs dev /dev
exec </dev/console >/dev/console 2>&1
# The firmware's last words have no line end: the guest's own lines start clean.
echo
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t tmpfs tmp /tmp
while read -r module; do
  insmod "/modules/$module" || echo "vm-guest: insmod $module failed"
done </modules/order
/bin/guest-cases.sh
echo "vm-guest: done"
poweroff -f
