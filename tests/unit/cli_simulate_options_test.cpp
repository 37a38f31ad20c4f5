// simulate's device options come from the simulator's table and apply in the
// order the user gave them.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/simulate_command.h"

namespace {

struct Parsed {
    bool ok = false;
    sim::DeviceConfig config;
    std::string error;
    std::string record;
    std::string adapter;
};

Parsed parse(std::vector<std::string> arguments) {
    CLI::App app;
    SimulateOptions options;
    addSimulateCommand(app, options);
    arguments.insert(arguments.begin(), "simulate");
    std::vector<std::string> lastFirst(arguments.rbegin(), arguments.rend());
    app.parse(lastFirst);
    Parsed parsed;
    parsed.ok = deviceConfigFrom(*options.command, parsed.config, parsed.error);
    parsed.record = options.recordFolder;
    parsed.adapter = options.adapter;
    return parsed;
}

TEST(SimulateOptionsTest, AppliesOptionsInTheOrderGiven) {
    const Parsed typeLast = parse({"--identification", "0x00031234", "--device-type", "5"});
    ASSERT_TRUE(typeLast.ok) << typeLast.error;
    EXPECT_EQ(typeLast.config.identification, 0x00051234u);

    const Parsed wordLast = parse({"--device-type", "5", "--identification", "0x00031234"});
    ASSERT_TRUE(wordLast.ok) << wordLast.error;
    EXPECT_EQ(wordLast.config.identification, 0x00031234u);
}

TEST(SimulateOptionsTest, FlagsAndValuesReachTheDevice) {
    const Parsed parsed = parse({"--wrong-check-byte", "--block-size", "64", "--initial-baud",
                                 "115200", "--record", "out", "--adapter", "ftdi:1"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_TRUE(parsed.config.faults.wrongCheckByte);
    EXPECT_FALSE(parsed.config.faults.wrongEcho);
    EXPECT_EQ(parsed.config.blockSize, 64);
    EXPECT_EQ(parsed.config.initialBaud, 115200u);
    EXPECT_EQ(parsed.record, "out");
    EXPECT_EQ(parsed.adapter, "ftdi:1");
}

TEST(SimulateOptionsTest, RefusesValuesTheDeviceDoesNotTake) {
    for (const char* speed : {"4800", "fast"}) {
        const Parsed parsed = parse({"--initial-baud", speed});
        EXPECT_FALSE(parsed.ok);
        EXPECT_NE(parsed.error.find("initial-baud"), std::string::npos) << parsed.error;
    }
}

TEST(SimulateOptionsTest, WithoutOptionsTheDeviceIsTheDefaultHandset) {
    const Parsed parsed = parse({});
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.config.identification, sim::kDefaultIdentification);
    EXPECT_EQ(parsed.config.initialBaud, sim::kLowSpeed);
    EXPECT_EQ(parsed.adapter, "none");
}

}  // namespace
