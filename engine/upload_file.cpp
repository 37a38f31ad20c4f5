#include "engine/upload_file.h"

#include <cstdio>

#include "engine/upload_file_reader.h"
#include "platform/file_open.h"

bool readUploadFileHeader(std::FILE* file, UploadFileHeader& header) {
    uint8_t bytes[kHeaderSize];
    if (std::fread(bytes, 1, kHeaderSize, file) != kHeaderSize) {
        return false;
    }
    header.magic = readU32Le(bytes + 0);
    header.formatWord = readU16Le(bytes + 4);
    header.productCode = readU16Le(bytes + 6);
    header.version = readU32Le(bytes + 16);
    header.deviceIdOffset = readU32Le(bytes + 20);
    header.deviceIdCount = readU32Le(bytes + 24);
    header.recordOffset = readU32Le(bytes + 28);
    header.recordCount = readU32Le(bytes + 32);
    header.payloadOffset = readU32Le(bytes + 36);
    header.payloadLength = readU32Le(bytes + 40);
    header.progressTotal = readU32Le(bytes + 44);
    return true;
}

uint16_t effectiveProductCode(const UploadFileHeader& header) {
    if (header.magic == kMagicFirmware && header.formatWord == 1 && header.productCode == 0) {
        return 1;
    }
    return header.productCode;
}

int64_t uploadFileSize(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    // On Windows long is 32 bits: a file beyond 2 GiB reports -1 here, and all
    // its areas count as absent. No upload file comes near that size.
    const long size = std::ftell(file);
    return size < 0 ? -1 : static_cast<int64_t>(size);
}

bool readFileArea(std::FILE* file, int64_t fileSize, uint32_t offset, uint64_t byteCount,
                  std::vector<uint8_t>& area) {
    area.clear();
    if (fileSize < 0 ||
        static_cast<uint64_t>(offset) + byteCount > static_cast<uint64_t>(fileSize)) {
        return false;
    }
    // offset lies within fileSize, which ftell returned as a long, so it fits.
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
        return false;
    }
    area.resize(static_cast<size_t>(byteCount));
    // The file may have shrunk since its size was taken.
    if (std::fread(area.data(), 1, area.size(), file) != area.size()) {
        area.clear();
        return false;
    }
    return true;
}

HeaderCheck checkHeader(const WideChar* path, FileHeaderSummary& summary) {
    FileHandle file(openFileForReading(path));
    if (!file) {
        return HeaderCheck::CannotOpen;
    }
    UploadFileHeader header;
    if (!readUploadFileHeader(file.get(), header)) {
        return HeaderCheck::NotUploadFile;
    }
    if (header.magic == kMagicFirmware) {
        summary.kind = kKindFirmware;
    } else if (header.magic == kMagicDataFile) {
        summary.kind = kKindDataFile;
    } else {
        return HeaderCheck::NotUploadFile;
    }
    summary.productCode = effectiveProductCode(header);
    summary.version = header.version;
    return HeaderCheck::Ok;
}
