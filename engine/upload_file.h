#pragma once
// The upload file: a 48-byte header, a list of compatible device identifiers, a
// record table and a payload. One format for firmware images ("SVFW") and data
// files ("SVDS"); all integers little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/wide_text.h"

constexpr uint32_t kMagicFirmware = 0x57465653;  // "SVFW"
constexpr uint32_t kMagicDataFile = 0x53445653;  // "SVDS"
constexpr size_t kHeaderSize = 48;
constexpr size_t kRecordSize = 8;
constexpr uint32_t kMaxDeviceIds = 127;
constexpr uint32_t kMaxRecords = 1023;
constexpr uint32_t kMaxFirmwarePayload = 1048574;  // 0xFFFFE
// Largest data-file payload the loader accepts; nothing larger fits a handset.
constexpr uint32_t kMaxDataFilePayload = 64u * 1024u * 1024u;
// Largest data bytes of one short frame (SyncRecord, DataRecord).
constexpr uint32_t kMaxShortFrameData = 251;

enum FileKind : uint32_t { kKindFirmware = 1, kKindDataFile = 2 };

enum RecordType : uint8_t {
    kByteRecordA = 1,
    kByteRecordB = 2,
    kSyncRecord = 3,
    kValueRecord = 4,
    kDataRecord = 5,
    kStepRecord = 6,
    kByteRecordC = 7,
    kStreamSizeRecord = 8,
    kStreamRecord = 9,
};

struct Record {
    uint8_t type = 0;
    uint8_t param = 0;
    uint16_t length = 0;
    uint32_t offset = 0;  // payload offset; for a StreamSizeRecord the stream length
};

// What the header check reports to the user interface.
struct FileHeaderSummary {
    uint32_t kind = 0;  // FileKind
    uint16_t productCode = 0;
    uint32_t version = 0;
};

enum class HeaderCheck : int { Ok = 0, NotUploadFile = 1, CannotOpen = 2 };

// Reads only the header. Fills summary when the result is Ok.
HeaderCheck checkHeader(const WideChar* path, FileHeaderSummary& summary);

enum class LoadOutcome {
    NothingLoaded,  // no load has happened yet
    Loaded,
    CannotOpen,
    NotUploadFile,
    RecordsRejected,  // record count outside 1..1023 or table not inside the file
    PayloadRejected,  // payload length out of range or payload not inside the file
};

// Where the header says the areas lie, and how long the file is: what tells a
// file cut short from one made wrongly.
struct FileLayout {
    int64_t fileSize = -1;  // -1 when it cannot be told
    uint32_t deviceIdOffset = 0;
    uint32_t deviceIdCount = 0;
    uint32_t recordOffset = 0;
    uint32_t recordCount = 0;
    uint32_t payloadOffset = 0;
    uint32_t payloadLength = 0;
};

// The engine's in-memory copy of the upload file. Replaced as a whole by every
// load that reads a firmware or data-file header.
struct LoadedImage {
    uint32_t kind = 0;  // FileKind of the last header read; 0 before any load
    uint16_t productCode = 0;
    uint32_t version = 0;
    std::vector<uint32_t> deviceIds;
    std::vector<Record> records;
    std::vector<uint8_t> payload;
    uint32_t progressTotal = 0;
    LoadOutcome outcome = LoadOutcome::NothingLoaded;
    FileLayout layout;  // of the last header read
};

// Loads path into image. A file that cannot be opened or has neither magic leaves
// image as it was (apart from outcome). Areas that do not lie wholly inside the
// file are treated as absent; nothing is read from beyond the file.
LoadOutcome loadUploadFile(const WideChar* path, LoadedImage& image);
