#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ports_command.h"

namespace {

// What "solvane-upload ports" prints: descriptions aligned in one column, stable
// names below their port and aligned with the descriptions.
TEST(PortsListTextTest, StableNamesFollowTheirPortAlignedWithTheDescriptions) {
    struct Case {
        const char* name;
        std::vector<SerialPortInfo> ports;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"none", {}, "No serial ports found.\n"},
        {"no description, no stable name", {{"/dev/ttyS0", ""}}, "/dev/ttyS0\n"},
        {"a Raspberry Pi with an adapter",
         {{"/dev/ttyUSB0",
           "ftdi_sio, USB 0403:6001",
           {"/dev/serial/by-id/usb-FTDI-if00-port0", "/dev/serial/by-path/platform-usb-0:1.2"}},
          {"/dev/ttyAMA0", "uart-pl011", {"/dev/serial0"}},
          {"/dev/ttyS0", "", {"/dev/serial1"}}},
         "/dev/ttyUSB0  ftdi_sio, USB 0403:6001\n"
         "              also /dev/serial/by-id/usb-FTDI-if00-port0\n"
         "              also /dev/serial/by-path/platform-usb-0:1.2\n"
         "/dev/ttyAMA0  uart-pl011\n"
         "              also /dev/serial0\n"
         "/dev/ttyS0\n"
         "              also /dev/serial1\n"},
        {"USB adapters with their chip and latency timer",
         {{"/dev/ttyUSB0", "ftdi_sio, USB 0403:6001", {}, {AdapterChip::Ftdi, 16}},
          {"/dev/ttyACM0", "cdc_acm, USB 2341:0043", {"/dev/serial0"}, {AdapterChip::CdcAcm, -1}},
          {"/dev/ttyUSB1", "", {}, {AdapterChip::Wch, -1}}},
         "/dev/ttyUSB0  ftdi_sio, USB 0403:6001; FTDI chip, latency timer 16 ms\n"
         "/dev/ttyACM0  cdc_acm, USB 2341:0043; CDC-ACM device\n"
         "              also /dev/serial0\n"
         "/dev/ttyUSB1  WCH chip (CH340/CH341 family)\n"},
        {"names of different lengths",
         {{"/dev/ttyACM10", "cdc_acm"}, {"/dev/ttyS0", "serial", {"/dev/serial0"}}},
         "/dev/ttyACM10  cdc_acm\n"
         "/dev/ttyS0     serial\n"
         "               also /dev/serial0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatPortList(c.ports), c.printed);
    }
}

}  // namespace
