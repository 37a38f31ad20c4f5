#pragma once
// Upload files for the loader tests, built byte by byte so that every header
// field can be set to anything, and a temporary folder to write them into.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "util/wide_text.h"

struct RawHeader {
    uint32_t magic = 0x57465653;  // "SVFW"
    uint16_t formatWord = 0;
    uint16_t productCode = 0;
    uint32_t version = 0;
    uint32_t deviceIdOffset = 0;
    uint32_t deviceIdCount = 0;
    uint32_t recordOffset = 0;
    uint32_t recordCount = 0;
    uint32_t payloadOffset = 0;
    uint32_t payloadLength = 0;
    uint32_t progressTotal = 0;
};

inline void putLe(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t width) {
    if (bytes.size() < at + width) {
        bytes.resize(at + width, 0);
    }
    for (size_t i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A file that holds just the header; areas are placed with place().
inline std::vector<uint8_t> rawFile(const RawHeader& h) {
    std::vector<uint8_t> bytes(48, 0);
    putLe(bytes, 0, h.magic, 4);
    putLe(bytes, 4, h.formatWord, 2);
    putLe(bytes, 6, h.productCode, 2);
    putLe(bytes, 16, h.version, 4);
    putLe(bytes, 20, h.deviceIdOffset, 4);
    putLe(bytes, 24, h.deviceIdCount, 4);
    putLe(bytes, 28, h.recordOffset, 4);
    putLe(bytes, 32, h.recordCount, 4);
    putLe(bytes, 36, h.payloadOffset, 4);
    putLe(bytes, 40, h.payloadLength, 4);
    putLe(bytes, 44, h.progressTotal, 4);
    return bytes;
}

inline void place(std::vector<uint8_t>& file, size_t at, const std::vector<uint8_t>& area) {
    if (file.size() < at + area.size()) {
        file.resize(at + area.size(), 0);
    }
    std::copy(area.begin(), area.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

// Bytes 0, 1, 2, ... wrapping at 251 so that a shifted read shows up.
inline std::vector<uint8_t> patternBytes(size_t count, uint8_t seed = 0) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>((i + seed) % 251);
    }
    return bytes;
}

inline std::vector<uint8_t> u32Area(const std::vector<uint32_t>& values) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < values.size(); ++i) {
        putLe(bytes, i * 4, values[i], 4);
    }
    return bytes;
}

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        const std::string name = "solvane_test_" + std::to_string(random()) + "_" +
                                 std::to_string(static_cast<unsigned long long>(now));
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes bytes to name and returns its path as the engine takes it.
    std::u16string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        EXPECT_FALSE(out.fail()) << "cannot write " << file.string();
        return file.u16string();
    }

    std::u16string pathOf(const std::string& name) const { return (path_ / name).u16string(); }

  private:
    std::filesystem::path path_;
};
