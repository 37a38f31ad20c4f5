/*
 * Builds benchmark uploads together with the content a simulated device must hold after each. The
 * case functions hand every record to the image builder and, in the same order, to the expected
 * records; holdsUpload compares in order, so an addition to one side needs its twin on the other.
 * A data file has no records and is judged by its bytes and its number of confirmed blocks.
 */
#include "bench/upload_cases.h"

#include <utility>

#include "sim/device_core.h"
#include "sim/image_builder.h"

namespace bench {

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes that differ from their neighbours and include the values a careless line
// would eat (0x11, 0x13) or mistake for a start byte (0x55, 0xAA).
Bytes patterned(size_t count, uint32_t seed) {
    Bytes bytes(count);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after short cycles, so the byte comes from
        // bits 16 to 23.
        bytes[i] = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

sim::ReceivedRecord received(uint8_t command, Bytes data) {
    return sim::ReceivedRecord{command, std::move(data)};
}

// Low byte first: 0x1311 becomes 0x11, 0x13.
Bytes le16(uint16_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

Bytes le32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// The small records both firmware procedures send, and what the device keeps of
// each. SyncRecord data is echoed by the device as the builder expects.
void addSharedRecords(sim::FirmwareImageBuilder& builder, UploadCase& c) {
    const Bytes sync = patterned(12, 7);
    builder.syncRecord(sync);
    c.records.push_back(received(sim::command::kConfirm, sync));
    builder.valueRecord16(0x1311);
    c.records.push_back(received(sim::command::kWriteValue, le16(0x1311)));
    builder.valueRecord32(0xAA55AA55);
    c.records.push_back(received(sim::command::kWriteValue, le32(0xAA55AA55)));
}

}  // namespace

size_t UploadCase::payloadBytes() const {
    if (kind == UploadKind::DataFile) {
        return data.size();
    }
    // Command bytes are not counted: basicCase(8) gives 1 + 12 + 2 + 4 + 16 + 1 + 1 + 1 = 38.
    size_t total = stream.size();
    for (const sim::ReceivedRecord& record : records) {
        total += record.data.size();
    }
    return total;
}

UploadCase basicCase(size_t recordCount) {
    UploadCase c;
    c.kind = UploadKind::Basic;
    c.label = "basic upload, " + std::to_string(recordCount) + " records";
    c.device.identification = sim::identificationWord(1, 3);
    sim::FirmwareImageBuilder builder;
    builder.productCode(1).version(0x0130).deviceId(c.device.identification);

    builder.byteRecordA(0x01);
    c.records.push_back(received(sim::command::kWriteA, {0x01}));
    addSharedRecords(builder, c);
    const Bytes data = patterned(16, 3);
    builder.dataRecord(data);
    c.records.push_back(received(sim::command::kWriteData, data));
    builder.byteRecordC(0x07);
    c.records.push_back(received(sim::command::kWriteC, {0x07}));
    // StepRecords fill the table up to the last record.
    while (c.records.size() + 1 < recordCount) {
        // Six records precede the first step and WriteB follows the loop, so basicCase(8) adds one
        // step, with parameter 6. A count below 7 adds none and still yields 7 records. The
        // parameter wraps to 0 once 256 records are in the table.
        const uint8_t param = static_cast<uint8_t>(c.records.size());
        builder.stepRecord(param);
        c.records.push_back(received(sim::command::kWriteStep, {param}));
    }
    builder.byteRecordB(0x02);
    c.records.push_back(received(sim::command::kWriteB, {0x02}));
    c.file = builder.build();
    return c;
}

UploadCase streamedCase(uint16_t deviceType, size_t streamBytes, uint32_t chunkSize) {
    UploadCase c;
    c.kind = UploadKind::Streamed;
    c.label = "streamed upload, " + std::to_string(streamBytes) + " bytes";
    c.device.identification = sim::identificationWord(deviceType, 2);
    // The device's setting and the expected chunk size must stay the same number, or holdsUpload
    // would turn down a correct upload.
    c.device.transferParams[2] = chunkSize;
    c.streamChunk = chunkSize;
    sim::FirmwareImageBuilder builder;
    builder.productCode(deviceType).version(0x0200).deviceId(c.device.identification);

    builder.byteRecordA(0x11);
    c.records.push_back(received(sim::command::kWriteA, {0x11}));
    addSharedRecords(builder, c);
    builder.byteRecordB(0x13);
    c.records.push_back(received(sim::command::kWriteB, {0x13}));
    // holdsUpload wants every chunk to be exactly streamChunk bytes, so streamBytes must be a
    // multiple of chunkSize: 2500 bytes at 1024 would leave a last piece of 452.
    c.stream = patterned(streamBytes, deviceType);
    builder.stream(c.stream);
    c.file = builder.build();
    return c;
}

UploadCase dataFileCase(size_t dataBytes) {
    UploadCase c;
    c.kind = UploadKind::DataFile;
    c.label = "data file, " + std::to_string(dataBytes) + " bytes";
    c.data = patterned(dataBytes, 11);
    // Rounds up, since a partly filled last block counts too: with blocks of 2048, 5000 bytes give
    // 7047 / 2048 = 3 and 4096 bytes give exactly 2.
    c.blockCount = (dataBytes + c.device.blockSize - 1) / c.device.blockSize;
    c.file = sim::buildDataFile(c.data);
    return c;
}

// Stops at the first difference. why is written only when the result is false; on success it keeps
// what the caller had in it.
bool holdsUpload(const UploadCase& c, const sim::DeviceContent& content, std::string& why) {
    if (c.kind == UploadKind::DataFile) {
        if (content.dataFile() != c.data) {
            why = "the data file differs";
            return false;
        }
        if (content.confirmedBlocks() != c.blockCount) {
            why = "not every block was confirmed";
            return false;
        }
        return true;
    }
    if (content.records != c.records) {
        why = "the records differ (" + std::to_string(content.records.size()) + " of " +
              std::to_string(c.records.size()) + " received)";
        return false;
    }
    if (content.stream != c.stream) {
        why = "the stream differs (" + std::to_string(content.stream.size()) + " of " +
              std::to_string(c.stream.size()) + " bytes)";
        return false;
    }
    // A basic case expects streamChunk 0, so a chunk of any other size noted by the device fails
    // it.
    for (size_t size : content.streamChunkSizes) {
        if (size != c.streamChunk) {
            why = "a stream chunk of another size";
            return false;
        }
    }
    return true;
}

}  // namespace bench
