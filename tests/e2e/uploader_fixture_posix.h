#pragma once
// A simulated device on a pseudo-terminal in the test process, and files in a
// folder of the test's own, for running the real solvane-upload against.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "program_run_posix.h"
#include "sim/image_builder.h"
#include "sim/pty_server_posix.h"

class UploaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "solvane-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        if (device_) {
            device_->stop();
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Starts the simulated device; its path is what --port takes.
    std::string startDevice(const sim::DeviceConfig& config,
                            sim::PtyServer::Pace pace = sim::PtyServer::Pace::Instant,
                            sim::AdapterSpec adapter = sim::AdapterSpec{}) {
        device_ =
            std::make_unique<sim::PtyServer>(config, pace, sim::PtyServer::LineLog::Off, adapter);
        std::string error;
        EXPECT_TRUE(device_->start(error)) << error;
        return device_->devicePath();
    }
    sim::DeviceContent received() const { return device_->snapshot(); }

    std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (folder_ / name).string();
        EXPECT_TRUE(sim::writeBytesToFile(path, bytes));
        return path;
    }
    std::string writeImage(const std::string& name, const sim::FirmwareImageBuilder& image) {
        return writeFile(name, image.build());
    }

    std::filesystem::path folder_;
    std::unique_ptr<sim::PtyServer> device_;
};

// Varied bytes, 0x11 and 0x13 among them.
inline std::vector<uint8_t> patternBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}
