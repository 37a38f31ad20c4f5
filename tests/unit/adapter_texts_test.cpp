#include <gtest/gtest.h>

#include <string>
#include <vector>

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

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A slow line is told with its cost and the fix where the program runs: on
// Linux what opening the port tried, and the rule only where that did not take.
TEST(AdapterTextsTest, ASlowLineIsToldWithItsCostAndTheFixOnTheSystem) {
    const char* rule =
        "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", "
        "ATTR{latency_timer}=\"1\"";
    const char* sysfs = "echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer";
    const char* deviceManager =
        "Device Manager, Ports (COM & LPT), the adapter's port (COM3), Properties, Port "
        "Settings, Advanced, Latency Timer (msec): 1";
    AdapterLatency notTaken;
    notTaken.flagsKnown = true;
    notTaken.requested = true;
    notTaken.adapter = {AdapterChip::Ftdi, 16};
    AdapterLatency taken = notTaken;
    taken.taken = true;
    AdapterLatency unknown;  // a driver that reports no flags
    struct Case {
        const char* what;
        std::string port;
        AdapterLatency adapter;
        HostSystem system;
        std::vector<std::string> said;
        std::vector<std::string> notSaid;
    };
    const Case cases[] = {
        {"Linux, low latency not taken",
         "/dev/ttyUSB0",
         notTaken,
         HostSystem::Linux,
         {"asked of the driver of /dev/ttyUSB0 (its latency timer is 16 ms) and not taken", rule,
          sysfs},
         {"Device Manager"}},
        {"Linux, a driver that does not say",
         "/dev/ttyUSB0",
         unknown,
         HostSystem::Linux,
         {"reports no low-latency mode, so the program could not ask for it", rule, sysfs},
         {"latency timer is", "not taken"}},
        {"Linux, low latency taken",
         "/dev/ttyUSB0",
         taken,
         HostSystem::Linux,
         {"low-latency mode (asked for and taken)", "CH340"},
         {rule, "sudo tee"}},
        {"Windows", "COM3", unknown, HostSystem::Windows, {deviceManager}, {rule}},
        {"the page",
         "",
         unknown,
         HostSystem::Browser,
         {"The page cannot change the adapter", rule,
          "/sys/bus/usb-serial/devices/<ttyUSBn>/latency_timer", "Latency Timer (msec): 1"},
         {}},
    };
    AnswerHold hold;
    hold.judged = true;
    hold.slow = true;
    hold.holdNs = 15'600'000;
    hold.wireNs = 7'800'000;  // 16 ms on 8 ms of wire: three times as long
    // The upload's own exchanges, long ones among them, were held 6.4 ms on
    // average: that is the cost, not the median of the first ones.
    hold.costedExchanges = 10;
    hold.costedHoldNs = 64'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = slowLineNotice(c.port, hold, c.adapter, c.system);
        EXPECT_TRUE(contains(text, "about 16 ms late (the median of the first 8 short exchanges)"))
            << text;
        EXPECT_TRUE(contains(text,
                             "Measured on the upload's exchanges since then, that costs "
                             "about 6.4 s more for every 1000 exchanges"))
            << text;
        EXPECT_TRUE(contains(text, "takes 3.0 times as long as its bytes need")) << text;
        for (const std::string& part : c.said) {
            EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
        }
        for (const std::string& part : c.notSaid) {
            EXPECT_FALSE(contains(text, part)) << part << "\n" << text;
        }
    }
}

// The cost told is the mean hold of the exchanges costed so far, whole
// seconds from 10 up; before any was costed, the median of the judged ones.
TEST(AdapterTextsTest, TheCostToldIsWhatTheCostedExchangesPaid) {
    const struct {
        size_t costed;
        int64_t costedHoldNs;
        const char* said;
    } cases[] = {
        {0, 0, "about 16 s more for every 1000 exchanges"},
        {3, 3 * 7'620'000, "about 7.6 s more for every 1000 exchanges"},
        {4, 4 * 15'000'000, "about 15 s more for every 1000 exchanges"},
        {2, 2 * 400'000, "about 0.4 s more for every 1000 exchanges"},
    };
    AnswerHold hold;
    hold.judged = true;
    hold.slow = true;
    hold.holdNs = 15'600'000;
    hold.wireNs = 7'800'000;
    for (const auto& c : cases) {
        hold.costedExchanges = c.costed;
        hold.costedHoldNs = c.costedHoldNs;
        const std::string text =
            slowLineNotice("COM3", hold, AdapterLatency{}, HostSystem::Windows);
        EXPECT_TRUE(contains(text, c.said)) << text;
    }
}

}  // namespace
