#pragma once
// The driver's low-latency mode for an open port: asked for when the port opens,
// read back, and put back as it was when the port closes. USB adapters otherwise
// hold a short answer back for their latency timer (ftdi_sio: 16 ms), and every
// exchange of the protocol waits for one answer.
#include <linux/serial.h>

#include <functional>
#include <string>

#include "platform/adapter_facts.h"

// TIOCGSERIAL and TIOCSSERIAL on the port: what ioctl returns (0, or -1 with
// errno set). Tests stand in for the driver here.
using SerialFlagsControl = std::function<int(int fd, unsigned long request, serial_struct* serial)>;

struct LowLatencySeams {
    SerialFlagsControl control;                  // empty: ioctl on the port itself
    std::string ttyClassDir = "/sys/class/tty";  // where the adapter's latency timer is read
};

// Asks for low latency unless it is on already, reads the flags back and the
// adapter's chip and latency timer after that. A refusal is harmless: the port
// still works, only more slowly. Pseudo-terminals and many drivers refuse.
AdapterLatency requestLowLatency(int fd, const std::string& deviceName,
                                 const LowLatencySeams& seams);

// Before the port closes: turns low latency off again if it was off when the
// port opened and asking turned it on.
void restoreLowLatency(int fd, const AdapterLatency& found, const LowLatencySeams& seams);
