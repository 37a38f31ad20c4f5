#pragma once
// The real engine, in this process, against simulated devices on pseudo-terminals:
// the engine's port opener opens whichever device was started last, so a test can
// put a fresh device behind the "same port" between two connections.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine_e2e_support.h"
#include "sim/pty_server_posix.h"

class EngineE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "solvane-engine-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // The engine ends first, so that no device goes away under an open port.
        run_.reset();
        for (auto& device : devices_) {
            device->stop();
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Starts a simulated device; the next connect opens it.
    sim::PtyServer& startDevice(const sim::DeviceConfig& config) {
        devices_.push_back(std::make_unique<sim::PtyServer>(config));
        std::string error;
        EXPECT_TRUE(devices_.back()->start(error)) << error;
        std::lock_guard<std::mutex> guard(pathLock_);
        devicePath_ = devices_.back()->devicePath();
        return *devices_.back();
    }
    sim::PtyServer& device() { return *devices_.back(); }
    sim::DeviceContent received() { return device().snapshot(); }
    bool deviceWaitFor(const sim::PtyServer::Condition& condition) {
        return device().waitFor(condition, e2e::kDeadline);
    }

    e2e::EngineRun& engine() {
        if (!run_) {
            run_ = std::make_unique<e2e::EngineRun>([this](uint8_t, uint32_t baud) {
                std::string path;
                {
                    std::lock_guard<std::mutex> guard(pathLock_);
                    path = devicePath_;
                }
                return openSerialDevice(path, baud);
            });
        }
        return *run_;
    }

    std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (folder_ / name).string();
        EXPECT_TRUE(sim::writeBytesToFile(path, bytes));
        return path;
    }
    void loadFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        engine().setFile(writeFile(name, bytes));
    }

  private:
    std::filesystem::path folder_;
    std::vector<std::unique_ptr<sim::PtyServer>> devices_;
    std::mutex pathLock_;
    std::string devicePath_;  // under pathLock_: the opener runs on the engine thread
    std::unique_ptr<e2e::EngineRun> run_;
};

// Each frame as (command, line speed it arrived at): the order of a handshake and
// the speed the line was really at for each step.
using FrameAtSpeed = std::pair<uint8_t, uint32_t>;

inline std::vector<FrameAtSpeed> framesAtSpeed(const sim::DeviceContent& content) {
    std::vector<FrameAtSpeed> out;
    for (const sim::ReceivedFrame& frame : content.frames) {
        out.emplace_back(frame.command, frame.baud);
    }
    return out;
}

// Nothing reached the device garbled, outside a frame or refused.
inline void expectCleanLine(const sim::DeviceContent& content) {
    EXPECT_EQ(content.garbledBytes, 0u);
    EXPECT_EQ(content.strayBytes, 0u);
    EXPECT_EQ(content.rejectedFrames, 0u);
}
