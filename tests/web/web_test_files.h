#pragma once
// Upload files for the browser build's tests, each with the simulated device that
// takes it and the check that the device holds all of it afterwards.
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "sim/device_config.h"
#include "sim/device_content.h"
#include "sim/device_core.h"
#include "sim/image_builder.h"

namespace webtest {

// A folder of its own under the system's temporary folder, removed afterwards.
class ScratchFolder {
  public:
    ScratchFolder() {
        static std::atomic<int> counter{0};
        path_ =
            (std::filesystem::temp_directory_path() /
             ("solvane-web-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                .string();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// n bytes that run through every byte value, starting at seed.
inline std::vector<uint8_t> patterned(size_t n, uint8_t seed) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
}

struct UploadFile {
    sim::DeviceConfig device;
    std::vector<uint8_t> file;
    bool dataFile = false;
    std::vector<sim::ReceivedRecord> records;  // what the device must understand, in order
    std::vector<uint8_t> stream;
    std::vector<uint8_t> data;

    bool deviceHolds(const sim::DeviceContent& content) const {
        if (dataFile) {
            return content.dataFile() == data;
        }
        return content.records == records && content.stream == stream;
    }
};

// The basic upload of device type 1, every record kind it sends.
inline UploadFile basicFirmware() {
    UploadFile u;
    const uint32_t id = sim::identificationWord(1, 7);
    u.device.identification = id;
    const std::vector<uint8_t> data = patterned(251, 3);
    const std::vector<uint8_t> sync = patterned(40, 9);
    sim::FirmwareImageBuilder image;
    // Progress counts StepRecords in quarters of the total: 2 steps of 8.
    image.productCode(1).version(0x01030007).deviceId(id).progressTotal(8);
    image.byteRecordA(0x11).stepRecord(0).dataRecord(data).valueRecord16(0x1311);
    image.syncRecord(sync).stepRecord(1);
    u.file = image.build();
    namespace cmd = sim::command;
    u.records = {{cmd::kWriteA, {0x11}},           {cmd::kWriteStep, {0}}, {cmd::kWriteData, data},
                 {cmd::kWriteValue, {0x11, 0x13}}, {cmd::kConfirm, sync},  {cmd::kWriteStep, {1}}};
    return u;
}

// The streamed upload of device type 2 (four whole chunks), the device at baud.
inline UploadFile streamedFirmware(uint32_t baud = sim::kLowSpeed) {
    UploadFile u;
    u.device.initialBaud = baud;
    u.device.transferParams[2] = 1024;
    u.stream = patterned(4096, 5);
    sim::FirmwareImageBuilder image;
    image.productCode(2).version(0x01040002).deviceId(sim::kDefaultIdentification);
    image.byteRecordA(0x21).valueRecord32(0x08004000).stream(u.stream);
    u.file = image.build();
    namespace cmd = sim::command;
    u.records = {{cmd::kWriteA, {0x21}}, {cmd::kWriteValue, {0x00, 0x40, 0x00, 0x08}}};
    return u;
}

// A data file of three blocks, the last one short.
inline UploadFile dataFile() {
    UploadFile u;
    u.dataFile = true;
    u.data = patterned(5000, 1);
    u.file = sim::buildDataFile(u.data);
    return u;
}

}  // namespace webtest
