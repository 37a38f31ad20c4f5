#include <cstdio>
#include <vector>

#include "engine/upload_file.h"
#include "engine/upload_file_reader.h"
#include "platform/file_open.h"

namespace {

bool inRange(uint32_t value, uint32_t low, uint32_t high) {
    return value >= low && value <= high;
}

void readDeviceIds(std::FILE* file, int64_t fileSize, const UploadFileHeader& header,
                   LoadedImage& image) {
    if (!inRange(header.deviceIdCount, 1, kMaxDeviceIds)) {
        return;
    }
    std::vector<uint8_t> bytes;
    if (!readFileArea(file, fileSize, header.deviceIdOffset, uint64_t{header.deviceIdCount} * 4,
                      bytes)) {
        return;
    }
    image.deviceIds.resize(header.deviceIdCount);
    for (size_t i = 0; i < image.deviceIds.size(); ++i) {
        image.deviceIds[i] = readU32Le(bytes.data() + i * 4);
    }
}

bool readRecords(std::FILE* file, int64_t fileSize, const UploadFileHeader& header,
                 LoadedImage& image) {
    if (!inRange(header.recordCount, 1, kMaxRecords)) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!readFileArea(file, fileSize, header.recordOffset,
                      uint64_t{header.recordCount} * kRecordSize, bytes)) {
        return false;
    }
    image.records.resize(header.recordCount);
    for (size_t i = 0; i < image.records.size(); ++i) {
        const uint8_t* raw = bytes.data() + i * kRecordSize;
        Record& record = image.records[i];
        record.type = raw[0];
        record.param = raw[1];
        record.length = readU16Le(raw + 2);
        record.offset = readU32Le(raw + 4);
    }
    return true;
}

bool readPayload(std::FILE* file, int64_t fileSize, const UploadFileHeader& header,
                 uint32_t maxLength, LoadedImage& image) {
    if (!inRange(header.payloadLength, 1, maxLength)) {
        return false;
    }
    return readFileArea(file, fileSize, header.payloadOffset, header.payloadLength, image.payload);
}

FileLayout layoutOf(std::FILE* file, const UploadFileHeader& header) {
    FileLayout layout;
    layout.fileSize = uploadFileSize(file);
    layout.deviceIdOffset = header.deviceIdOffset;
    layout.deviceIdCount = header.deviceIdCount;
    layout.recordOffset = header.recordOffset;
    layout.recordCount = header.recordCount;
    layout.payloadOffset = header.payloadOffset;
    layout.payloadLength = header.payloadLength;
    return layout;
}

LoadOutcome loadFirmware(std::FILE* file, const UploadFileHeader& header, LoadedImage& image) {
    // The previous image goes first, so that its parts are released before the
    // new ones are allocated.
    image = LoadedImage{};
    image.kind = kKindFirmware;
    image.productCode = effectiveProductCode(header);
    image.version = header.version;
    image.progressTotal = header.progressTotal;
    image.layout = layoutOf(file, header);

    const int64_t fileSize = image.layout.fileSize;
    readDeviceIds(file, fileSize, header, image);
    const bool recordsRead = readRecords(file, fileSize, header, image);
    if (!readPayload(file, fileSize, header, kMaxFirmwarePayload, image)) {
        return LoadOutcome::PayloadRejected;
    }
    return recordsRead ? LoadOutcome::Loaded : LoadOutcome::RecordsRejected;
}

// A data-file header replaces the image even when its payload is refused: the
// firmware image loaded before must not be what a later upload sends in its place.
LoadOutcome loadDataFile(std::FILE* file, const UploadFileHeader& header, LoadedImage& image) {
    image = LoadedImage{};
    image.kind = kKindDataFile;
    image.productCode = header.productCode;
    image.version = header.version;
    image.layout = layoutOf(file, header);

    const int64_t fileSize = image.layout.fileSize;
    if (!readPayload(file, fileSize, header, kMaxDataFilePayload, image)) {
        return LoadOutcome::PayloadRejected;
    }
    return LoadOutcome::Loaded;
}

LoadOutcome loadInto(const WideChar* path, LoadedImage& image) {
    FileHandle file(openFileForReading(path));
    if (!file) {
        return LoadOutcome::CannotOpen;
    }
    UploadFileHeader header;
    if (!readUploadFileHeader(file.get(), header)) {
        return LoadOutcome::NotUploadFile;
    }
    switch (header.magic) {
        case kMagicFirmware:
            return loadFirmware(file.get(), header, image);
        case kMagicDataFile:
            return loadDataFile(file.get(), header, image);
        default:
            return LoadOutcome::NotUploadFile;
    }
}

}  // namespace

LoadOutcome loadUploadFile(const WideChar* path, LoadedImage& image) {
    // The outcome is kept even when the image stays as it was, so that an upload
    // after a failed load is refused instead of sending the previous file.
    const LoadOutcome outcome = loadInto(path, image);
    image.outcome = outcome;
    return outcome;
}
