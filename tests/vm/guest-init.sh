#!/bin/sh
# The test guest's init: mounts what the command line reads (sysfs, devtmpfs),
# loads the USB serial driver, waits for the adapters and runs the cases.
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
while read -r module; do
  insmod "/modules/$module" || echo "vm-guest: insmod $module failed"
done </modules/order
/bin/guest-cases.sh
echo "vm-guest: done"
poweroff -f
