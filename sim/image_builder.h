#pragma once
// Writes upload files (firmware images "SVFW" and data files "SVDS") from a
// description, for tests, the demo and the simulated device's scenarios.
// It is written apart from the engine's reader on purpose and shares no code with
// it, so that a mistake in the format on one side shows up against the other.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "sim/echo_rule.h"

namespace sim {

constexpr uint32_t kFirmwareImageMagic = 0x57465653;  // "SVFW"
constexpr uint32_t kDataFileMagic = 0x53445653;       // "SVDS"
constexpr size_t kImageHeaderSize = 48;
constexpr size_t kImageRecordSize = 8;

// Where the header keeps each field, for tests that damage a built file on purpose.
namespace header_field {
constexpr size_t kMagic = 0;
constexpr size_t kFormatWord = 4;
constexpr size_t kProductCode = 6;
constexpr size_t kVersion = 16;
constexpr size_t kDeviceIdOffset = 20;
constexpr size_t kDeviceIdCount = 24;
constexpr size_t kRecordOffset = 28;
constexpr size_t kRecordCount = 32;
constexpr size_t kPayloadOffset = 36;
constexpr size_t kPayloadLength = 40;
constexpr size_t kProgressTotal = 44;
}  // namespace header_field

// One 8-byte record as it is written to the file.
struct ImageRecord {
    uint8_t type = 0;
    uint8_t param = 0;
    uint16_t length = 0;
    uint32_t offset = 0;
};

// Describes a firmware image record by record. Records that carry data append it
// to the payload and point at it; nothing is checked, so malformed images can be
// built as easily as good ones. The file is laid out as header, identifiers,
// records, payload (or the areas in reverse order).
class FirmwareImageBuilder {
  public:
    FirmwareImageBuilder& productCode(uint16_t code);
    FirmwareImageBuilder& formatWord(uint16_t word);
    FirmwareImageBuilder& version(uint32_t version);
    FirmwareImageBuilder& deviceId(uint32_t id);
    // Written as given; by default the number of StepRecords.
    FirmwareImageBuilder& progressTotal(uint32_t total);
    // Key for the expected echo of the SyncRecords added after this call.
    FirmwareImageBuilder& echoKey(uint8_t key);
    // Places the payload first and the identifiers last.
    FirmwareImageBuilder& areasInReverseOrder();

    FirmwareImageBuilder& byteRecordA(uint8_t param);
    FirmwareImageBuilder& byteRecordB(uint8_t param);
    FirmwareImageBuilder& byteRecordC(uint8_t param);
    FirmwareImageBuilder& stepRecord(uint8_t param);
    // The sent bytes, then the echo the simulated device will answer with.
    FirmwareImageBuilder& syncRecord(const std::vector<uint8_t>& sent);
    // The echo as given, cut or filled with zeros to the length of sent.
    FirmwareImageBuilder& syncRecordWithEcho(const std::vector<uint8_t>& sent,
                                             std::vector<uint8_t> echo);
    FirmwareImageBuilder& dataRecord(const std::vector<uint8_t>& data);
    FirmwareImageBuilder& valueRecord16(uint16_t value);
    FirmwareImageBuilder& valueRecord32(uint32_t value);
    // A StreamSizeRecord with the stream's length, then a StreamRecord at its bytes.
    // The last chunk takes payload bytes after the stream: append them if needed.
    FirmwareImageBuilder& stream(const std::vector<uint8_t>& bytes);
    // Any record, unchecked.
    FirmwareImageBuilder& record(const ImageRecord& record);
    // Appends bytes to the payload and returns their payload offset.
    uint32_t appendPayload(const std::vector<uint8_t>& bytes);

    const std::vector<uint32_t>& deviceIds() const { return deviceIds_; }
    const std::vector<ImageRecord>& records() const { return records_; }
    const std::vector<uint8_t>& payload() const { return payload_; }

    std::vector<uint8_t> build() const;
    bool writeFile(const std::filesystem::path& path) const;

  private:
    uint16_t formatWord_ = 0;
    uint16_t productCode_ = 0;
    uint32_t version_ = 0;
    bool progressTotalGiven_ = false;
    uint32_t progressTotal_ = 0;
    uint8_t echoKey_ = kDefaultEchoKey;
    bool reverseAreas_ = false;
    std::vector<uint32_t> deviceIds_;
    std::vector<ImageRecord> records_;
    std::vector<uint8_t> payload_;
};

// A data file whose payload is data.
std::vector<uint8_t> buildDataFile(const std::vector<uint8_t>& data);

bool writeBytesToFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Overwrites four bytes at offset, little-endian. False, changing nothing, when
// bytes do not hold them.
bool overwriteU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

}  // namespace sim
