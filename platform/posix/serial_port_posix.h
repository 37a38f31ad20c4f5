#pragma once
// Opening a serial device as openSerialDevice does, with the driver's low-latency
// mode reached through seams (tests stand in for the driver and sysfs).
#include <cstdint>
#include <string>

#include "platform/posix/low_latency.h"
#include "platform/serial_port.h"

PortOpenResult openSerialDeviceWith(const std::string& deviceName, uint32_t baud,
                                    const LowLatencySeams& seams);
