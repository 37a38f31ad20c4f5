/*
 * Writes firmware images, data files and plain text to a given path; each helper returns whether
 * the write succeeded, so a test can stop before the dialog reads a missing file.
 */
#pragma once
// Upload files for the dialog tests, written with the simulated device's builder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/image_builder.h"

constexpr uint32_t kTestDeviceId = 0x00A1B2C3;

// One data record and one step record are enough for the dialog to accept the image.
inline bool writeFirmware(const std::filesystem::path& path, uint16_t productCode,
                          uint32_t version) {
    return sim::FirmwareImageBuilder()
        .productCode(productCode)
        .version(version)
        .deviceId(kTestDeviceId)
        .dataRecord({1, 2, 3, 4})
        .stepRecord(1)
        .writeFile(path);
}

inline bool writeDataFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
    return sim::writeBytesToFile(path, sim::buildDataFile(data));
}

inline bool writeText(const std::filesystem::path& path, const std::string& text) {
    return sim::writeBytesToFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}
