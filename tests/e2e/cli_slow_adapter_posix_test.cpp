// Uploads through a modelled USB adapter on a paced line: one that holds every
// answer 16 ms is told once on standard error with its fix, one that holds them
// 1 ms is not; the device receives the file either way.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "handset_device_posix.h"
#include "sim/adapter_model.h"
#include "uploader_fixture_posix.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

constexpr const char* kUdevRule =
    "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", "
    "ATTR{latency_timer}=\"1\"";

sim::AdapterSpec adapterNamed(const std::string& name) {
    sim::AdapterSpec spec;
    std::string error;
    EXPECT_TRUE(sim::parseAdapterSpec(name, spec, error)) << error;
    return spec;
}

TEST_F(UploaderTest, ASlowAdapterIsToldOnceWithItsFixAQuickOneIsNot) {
    struct Case {
        const char* adapter;
        uint32_t baud;
        bool told;
    };
    const Case cases[] = {
        {"ftdi:16", sim::kLowSpeed, true},
        {"ftdi:16", sim::kHighSpeed, true},
        {"ftdi:1", sim::kLowSpeed, false},
        {"ftdi:1", sim::kHighSpeed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.adapter) + " at " + std::to_string(c.baud));
        const QuendaImage image(kHandset);
        const std::string port =
            startDevice(handset(c.baud), sim::PtyServer::Pace::LineRate, adapterNamed(c.adapter));
        const std::string file = writeImage("quenda.bin", image.builder);

        const ProgramResult run =
            runUploader({"upload", "--port", port, "--baud", std::to_string(c.baud), file});

        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (c.told) {
            EXPECT_EQ(occurrences(run.err, "the USB adapter holds them back"), 1u) << run.err;
            EXPECT_EQ(occurrences(run.err, kUdevRule), 1u) << run.err;
            EXPECT_EQ(occurrences(run.err, "/latency_timer"), 1u) << run.err;
        } else if (uploaderEmulator().empty()) {
            // Under an emulator the program itself wakes late, as if a slow
            // adapter held the answers: only a native run tells the two apart.
            EXPECT_EQ(run.err, "");
        }
        expectHoldsImage(received(), image);
        device_->stop();
    }
}

// For programs: one diagnostic event with the cause, the text as told.
TEST_F(UploaderTest, ASlowAdapterIsADiagnosticWithItsCauseInJson) {
    const QuendaImage image(kHandset);
    const std::string port = startDevice(handset(sim::kHighSpeed), sim::PtyServer::Pace::LineRate,
                                         adapterNamed("ftdi:16"));
    const std::string file = writeImage("quenda.bin", image.builder);

    const ProgramResult run =
        runUploader({"upload", "--port", port, "--baud", "115200", "--json", file});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    size_t slowAdapter = 0;
    for (const std::string& line : splitLines(run.out)) {
        const nlohmann::json event = nlohmann::json::parse(line);
        if (event.value("cause", "") == "slow-adapter") {
            ++slowAdapter;
            EXPECT_EQ(event["event"], "diagnostic");
            EXPECT_NE(event.value("message", "").find(kUdevRule), std::string::npos) << line;
        }
    }
    EXPECT_EQ(slowAdapter, 1u) << run.out;
    EXPECT_EQ(received().stream, image.stream);
}

// The command line's own device takes the adapter as well.
TEST_F(UploaderTest, SimulateDeliversThroughTheAdapterItIsGiven) {
    RunningProgram device(
        {"simulate", "--pace", "--adapter", "ftdi:16", "--initial-baud", "115200"});
    ASSERT_TRUE(device.waitForOutput("\n", std::chrono::seconds(10)));
    const std::string port = splitLines(device.outputSoFar()).front();
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);

    const ProgramResult run = runUploader({"upload", "--port", port, "--baud", "115200", file});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(occurrences(run.err, "the USB adapter holds them back"), 1u) << run.err;
    device.sendSignal(SIGINT);
    const ProgramResult served = device.finish(std::chrono::seconds(10));
    EXPECT_EQ(served.exitCode, 0) << served.err;
    EXPECT_NE(served.err.find("through a modelled ftdi:16 adapter"), std::string::npos)
        << served.err;
}

}  // namespace
