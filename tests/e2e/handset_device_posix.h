#pragma once
// The device most end-to-end tests of the command line upload to: a Quenda
// handset, and a firmware image for it with records and a stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/device_config.h"
#include "sim/image_builder.h"
#include "uploader_fixture_posix.h"

constexpr uint32_t kHandset = sim::kDefaultIdentification;  // 0x00020001
constexpr size_t kStreamChunk = 1024;

// A Quenda image: four records, then a stream of four chunks.
struct QuendaImage {
    std::vector<uint8_t> sync = {0x01, 0x11, 0x13, 0xFF};
    std::vector<uint8_t> stream = patternBytes(4 * kStreamChunk, 7);
    sim::FirmwareImageBuilder builder;

    explicit QuendaImage(uint32_t listedDevice) {
        builder.productCode(2).version(0x01040002).deviceId(listedDevice);
        builder.byteRecordA(0x21).valueRecord32(0x08004000).syncRecord(sync).byteRecordB(0x22);
        builder.stream(stream);
    }
    std::vector<sim::ReceivedRecord> records() const {
        return {{0x16, {0x21}}, {0x19, {0x00, 0x40, 0x00, 0x08}}, {0x18, sync}, {0x17, {0x22}}};
    }
};

// The device received the whole image, every byte clean.
inline void expectHoldsImage(const sim::DeviceContent& content, const QuendaImage& image) {
    EXPECT_EQ(content.records, image.records());
    EXPECT_EQ(content.stream, image.stream);
    EXPECT_EQ(content.garbledBytes, 0u);
}

inline sim::DeviceConfig handset(uint32_t initialBaud = sim::kLowSpeed) {
    // Copied from one default device: GCC 12 at -O2 misreads the default garbage
    // bytes' initialiser list when the constructor is inlined here (-Warray-bounds).
    static const sim::DeviceConfig kDefaultDevice;
    sim::DeviceConfig config = kDefaultDevice;
    config.initialBaud = initialBaud;
    config.transferParams[2] = kStreamChunk;
    return config;
}
