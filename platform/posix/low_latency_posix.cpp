#include "platform/posix/low_latency.h"

#include <sys/ioctl.h>

#include "platform/posix/sysfs_adapter.h"

namespace {

int control(const LowLatencySeams& seams, int fd, unsigned long request, serial_struct& serial) {
    if (seams.control) {
        return seams.control(fd, request, &serial);
    }
    return ioctl(fd, request, &serial);
}

bool lowLatencyIn(const serial_struct& serial) {
    return (serial.flags & ASYNC_LOW_LATENCY) != 0;
}

}  // namespace

AdapterLatency requestLowLatency(int fd, const std::string& deviceName,
                                 const LowLatencySeams& seams) {
    AdapterLatency found;
    serial_struct serial{};
    if (control(seams, fd, TIOCGSERIAL, serial) == 0) {
        found.flagsKnown = true;
        found.flagsBefore = serial.flags;
        found.lowLatencyBefore = lowLatencyIn(serial);
        found.taken = found.lowLatencyBefore;
        if (!found.lowLatencyBefore) {
            found.requested = true;
            serial.flags |= ASYNC_LOW_LATENCY;
            // Drivers may answer 0 and ignore the flag: only the read-back tells.
            (void)control(seams, fd, TIOCSSERIAL, serial);
            serial_struct readBack{};
            found.taken = control(seams, fd, TIOCGSERIAL, readBack) == 0 && lowLatencyIn(readBack);
        }
    }
    // After the request: ftdi_sio reports the timer in effect, 1 ms in low latency.
    found.adapter = adapterFactsOfDevice(deviceName, seams.ttyClassDir);
    return found;
}

void restoreLowLatency(int fd, const AdapterLatency& found, const LowLatencySeams& seams) {
    if (!found.requested || !found.taken) {
        return;  // nothing was changed
    }
    serial_struct serial{};
    if (control(seams, fd, TIOCGSERIAL, serial) != 0) {
        return;
    }
    // Only the mode asked for goes back off: the other flags stay as the driver
    // has them now, and a user may not change some of them.
    serial.flags &= ~ASYNC_LOW_LATENCY;
    (void)control(seams, fd, TIOCSSERIAL, serial);
}
