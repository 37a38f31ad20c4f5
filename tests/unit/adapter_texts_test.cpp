#include <gtest/gtest.h>

#include <string>

#include "app/adapter_texts.h"

namespace {

// What a port list shows beside a port: the driver's description, then what is
// known of its USB adapter, each part only where there is one.
TEST(AdapterTextsTest, PortDescriptionAddsTheAdaptersChipAndLatencyTimer) {
    struct Case {
        SerialPortInfo port;
        std::string shown;
    };
    const Case cases[] = {
        {{"/dev/ttyS0", "serial"}, "serial"},
        {{"/dev/ttyUSB0", "ftdi_sio, USB 0403:6001", {}, {AdapterChip::Ftdi, 16}},
         "ftdi_sio, USB 0403:6001; FTDI chip, latency timer 16 ms"},
        {{"/dev/ttyUSB1", "ftdi_sio", {}, {AdapterChip::Ftdi, 1}},
         "ftdi_sio; FTDI chip, latency timer 1 ms"},
        {{"/dev/ttyUSB2", "pl2303", {}, {AdapterChip::Prolific, -1}}, "pl2303; Prolific chip"},
        {{"/dev/ttyUSB3", "cp210x", {}, {AdapterChip::SiliconLabs, -1}},
         "cp210x; Silicon Labs chip (CP210x)"},
        {{"/dev/ttyACM0", "", {}, {AdapterChip::CdcAcm, -1}}, "CDC-ACM device"},
        {{"/dev/ttyUSB4", "usbserial_generic", {}, {AdapterChip::Unknown, 4}},
         "usbserial_generic; latency timer 4 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.name);
        EXPECT_EQ(portDescription(c.port), c.shown);
    }
}

TEST(AdapterTextsTest, OnlyATimerAboveTwoMillisecondsSlowsUploads) {
    const struct {
        int latencyTimerMs;
        bool slows;
    } cases[] = {{-1, false}, {0, false}, {1, false}, {2, false}, {3, true}, {16, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(latencyTimerSlowsUploads(c.latencyTimerMs), c.slows) << c.latencyTimerMs;
    }
}

}  // namespace
