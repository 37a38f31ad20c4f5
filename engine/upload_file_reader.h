#pragma once
// Reading the upload file: the header decoded into its fields and the positioned
// reads that both the header check and the loader use. Every read is checked
// against the file's size and against the count fread returns, so a short or
// hostile file yields "absent", never bytes that were not in it.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/upload_file.h"

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

struct UploadFileHeader {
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

inline uint16_t readU16Le(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline uint32_t readU32Le(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Reads the header from the start of the file in one read. False when the file
// is shorter than a header.
bool readUploadFileHeader(std::FILE* file, UploadFileHeader& header);

// The product a header names. Old firmware images carry 1 in bytes 4..7 (format
// word 1, product code 0); those are for the Orlan controller, product 1.
uint16_t effectiveProductCode(const UploadFileHeader& header);

// Size of the open file in bytes, or -1 when it cannot be determined.
int64_t uploadFileSize(std::FILE* file);

// Reads byteCount bytes from offset into area (sized exactly), when all of them
// lie inside a file of fileSize bytes and the read delivers them all. Otherwise
// area is left empty and the result is false.
bool readFileArea(std::FILE* file, int64_t fileSize, uint32_t offset, uint64_t byteCount,
                  std::vector<uint8_t>& area);
