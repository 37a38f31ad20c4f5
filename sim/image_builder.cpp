#include "sim/image_builder.h"

#include <fstream>
#include <utility>

namespace sim {

namespace {

// The record types as the bootloader's image format numbers them.
enum : uint8_t {
    kTypeByteA = 1,
    kTypeByteB = 2,
    kTypeSync = 3,
    kTypeValue = 4,
    kTypeData = 5,
    kTypeStep = 6,
    kTypeByteC = 7,
    kTypeStreamSize = 8,
    kTypeStream = 9,
};

void putU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

std::vector<uint8_t> encodeDeviceIds(const std::vector<uint32_t>& ids) {
    std::vector<uint8_t> out;
    for (uint32_t id : ids) {
        putU32(out, id);
    }
    return out;
}

std::vector<uint8_t> encodeRecords(const std::vector<ImageRecord>& records) {
    std::vector<uint8_t> out;
    for (const ImageRecord& record : records) {
        out.push_back(record.type);
        out.push_back(record.param);
        putU16(out, record.length);
        putU32(out, record.offset);
    }
    return out;
}

struct HeaderFields {
    uint32_t magic = 0;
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

std::vector<uint8_t> encodeHeader(const HeaderFields& fields) {
    std::vector<uint8_t> out;
    putU32(out, fields.magic);
    putU16(out, fields.formatWord);
    putU16(out, fields.productCode);
    putU32(out, 0);  // reserved
    putU32(out, 0);
    putU32(out, fields.version);
    putU32(out, fields.deviceIdOffset);
    putU32(out, fields.deviceIdCount);
    putU32(out, fields.recordOffset);
    putU32(out, fields.recordCount);
    putU32(out, fields.payloadOffset);
    putU32(out, fields.payloadLength);
    putU32(out, fields.progressTotal);
    return out;
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

FirmwareImageBuilder& FirmwareImageBuilder::productCode(uint16_t code) {
    productCode_ = code;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::formatWord(uint16_t word) {
    formatWord_ = word;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::version(uint32_t version) {
    version_ = version;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::deviceId(uint32_t id) {
    deviceIds_.push_back(id);
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::progressTotal(uint32_t total) {
    progressTotalGiven_ = true;
    progressTotal_ = total;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::echoKey(uint8_t key) {
    echoKey_ = key;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::areasInReverseOrder() {
    reverseAreas_ = true;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::byteRecordA(uint8_t param) {
    return record({kTypeByteA, param, 0, 0});
}

FirmwareImageBuilder& FirmwareImageBuilder::byteRecordB(uint8_t param) {
    return record({kTypeByteB, param, 0, 0});
}

FirmwareImageBuilder& FirmwareImageBuilder::byteRecordC(uint8_t param) {
    return record({kTypeByteC, param, 0, 0});
}

FirmwareImageBuilder& FirmwareImageBuilder::stepRecord(uint8_t param) {
    return record({kTypeStep, param, 0, 0});
}

FirmwareImageBuilder& FirmwareImageBuilder::syncRecord(const std::vector<uint8_t>& sent) {
    std::vector<uint8_t> echo(sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        echo[i] = echoByte(sent[i], i, echoKey_);
    }
    return syncRecordWithEcho(sent, std::move(echo));
}

FirmwareImageBuilder& FirmwareImageBuilder::syncRecordWithEcho(const std::vector<uint8_t>& sent,
                                                               std::vector<uint8_t> echo) {
    echo.resize(sent.size(), 0);
    const uint32_t offset = appendPayload(sent);
    appendPayload(echo);
    return record({kTypeSync, 0, static_cast<uint16_t>(sent.size()), offset});
}

FirmwareImageBuilder& FirmwareImageBuilder::dataRecord(const std::vector<uint8_t>& data) {
    const uint32_t offset = appendPayload(data);
    return record({kTypeData, 0, static_cast<uint16_t>(data.size()), offset});
}

FirmwareImageBuilder& FirmwareImageBuilder::valueRecord16(uint16_t value) {
    std::vector<uint8_t> bytes;
    putU16(bytes, value);
    const uint32_t offset = appendPayload(bytes);
    return record({kTypeValue, 0, 2, offset});
}

FirmwareImageBuilder& FirmwareImageBuilder::valueRecord32(uint32_t value) {
    std::vector<uint8_t> bytes;
    putU32(bytes, value);
    const uint32_t offset = appendPayload(bytes);
    return record({kTypeValue, 0, 4, offset});
}

FirmwareImageBuilder& FirmwareImageBuilder::stream(const std::vector<uint8_t>& bytes) {
    const uint32_t offset = appendPayload(bytes);
    record({kTypeStreamSize, 0, 0, static_cast<uint32_t>(bytes.size())});
    return record({kTypeStream, 0, 0, offset});
}

FirmwareImageBuilder& FirmwareImageBuilder::record(const ImageRecord& record) {
    records_.push_back(record);
    return *this;
}

uint32_t FirmwareImageBuilder::appendPayload(const std::vector<uint8_t>& bytes) {
    const uint32_t offset = static_cast<uint32_t>(payload_.size());
    append(payload_, bytes);
    return offset;
}

std::vector<uint8_t> FirmwareImageBuilder::build() const {
    const std::vector<uint8_t> ids = encodeDeviceIds(deviceIds_);
    const std::vector<uint8_t> records = encodeRecords(records_);

    HeaderFields fields;
    fields.magic = kFirmwareImageMagic;
    fields.formatWord = formatWord_;
    fields.productCode = productCode_;
    fields.version = version_;
    fields.deviceIdCount = static_cast<uint32_t>(deviceIds_.size());
    fields.recordCount = static_cast<uint32_t>(records_.size());
    fields.payloadLength = static_cast<uint32_t>(payload_.size());
    if (progressTotalGiven_) {
        fields.progressTotal = progressTotal_;
    } else {
        for (const ImageRecord& record : records_) {
            fields.progressTotal += record.type == kTypeStep ? 1 : 0;
        }
    }

    const uint32_t first = static_cast<uint32_t>(kImageHeaderSize);
    if (reverseAreas_) {
        fields.payloadOffset = first;
        fields.recordOffset = fields.payloadOffset + fields.payloadLength;
        fields.deviceIdOffset = fields.recordOffset + static_cast<uint32_t>(records.size());
    } else {
        fields.deviceIdOffset = first;
        fields.recordOffset = fields.deviceIdOffset + static_cast<uint32_t>(ids.size());
        fields.payloadOffset = fields.recordOffset + static_cast<uint32_t>(records.size());
    }

    std::vector<uint8_t> out = encodeHeader(fields);
    if (reverseAreas_) {
        append(out, payload_);
        append(out, records);
        append(out, ids);
    } else {
        append(out, ids);
        append(out, records);
        append(out, payload_);
    }
    return out;
}

bool FirmwareImageBuilder::writeFile(const std::filesystem::path& path) const {
    return writeBytesToFile(path, build());
}

std::vector<uint8_t> buildDataFile(const std::vector<uint8_t>& data) {
    HeaderFields fields;
    fields.magic = kDataFileMagic;
    fields.payloadOffset = static_cast<uint32_t>(kImageHeaderSize);
    fields.payloadLength = static_cast<uint32_t>(data.size());
    std::vector<uint8_t> out = encodeHeader(fields);
    append(out, data);
    return out;
}

bool writeBytesToFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}

bool overwriteU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    if (offset > bytes.size() || bytes.size() - offset < 4) {
        return false;
    }
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return true;
}

}  // namespace sim
