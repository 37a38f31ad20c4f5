#include <cstdint>
#include <string>

#include "engine/upload_file.h"

namespace {

const char* recordName(uint8_t type) {
    static const char* const kNames[] = {
        "type 0",     "ByteRecordA", "ByteRecordB", "SyncRecord",       "ValueRecord",
        "DataRecord", "StepRecord",  "ByteRecordC", "StreamSizeRecord", "StreamRecord",
    };
    return type < sizeof(kNames) / sizeof(kNames[0]) ? kNames[type] : "unknown type";
}

// Types that make the bootloader do something in at least one of the procedures.
bool sendsSomething(uint8_t type) {
    return (type >= kByteRecordA && type <= kByteRecordC) || type == kStreamRecord;
}

std::string recordReason(size_t index, const Record& record, const char* problem) {
    return "record " + std::to_string(index + 1) + " (" + recordName(record.type) + ") " + problem;
}

// All arithmetic in 64 bits: offset and lengths come from the file and may be
// anything a 32-bit field holds.
bool inside(uint64_t offset, uint64_t length, uint64_t payloadSize) {
    return offset <= payloadSize && length <= payloadSize - offset;
}

// Empty when the record is fine; otherwise what is wrong with it. streamLength is
// the length given by the last StreamSizeRecord before the record, or -1.
const char* recordProblem(const Record& record, int64_t streamLength, uint64_t payloadSize) {
    switch (record.type) {
        case kSyncRecord:
            if (record.length > kMaxShortFrameData) {
                return "carries more than 251 bytes";
            }
            // The bytes sent are followed by the bytes the device must echo.
            return inside(record.offset, uint64_t{record.length} * 2, payloadSize)
                       ? ""
                       : "refers to bytes outside the payload";
        case kDataRecord:
            if (record.length > kMaxShortFrameData) {
                return "carries more than 251 bytes";
            }
            return inside(record.offset, record.length, payloadSize)
                       ? ""
                       : "refers to bytes outside the payload";
        case kValueRecord:
            if (record.length != 2 && record.length != 4) {
                return "has a length other than 2 or 4";
            }
            return inside(record.offset, record.length, payloadSize)
                       ? ""
                       : "refers to bytes outside the payload";
        case kStreamRecord:
            if (streamLength < 0) {
                return "has no StreamSizeRecord before it";
            }
            if (record.offset >= payloadSize) {
                return "starts outside the payload";
            }
            return inside(record.offset, static_cast<uint64_t>(streamLength), payloadSize)
                       ? ""
                       : "streams bytes beyond the end of the payload";
        default:
            return "";
    }
}

// Why the loaded image as a whole cannot be uploaded, or empty.
const char* imageProblem(const LoadedImage& image) {
    // These outcomes leave the previous image in place; it is not what the user chose.
    switch (image.outcome) {
        case LoadOutcome::NothingLoaded:
            return "no file has been loaded";
        case LoadOutcome::CannotOpen:
            return "the file could not be opened";
        case LoadOutcome::NotUploadFile:
            return "the file is not an upload file";
        default:
            break;
    }
    if (image.kind != kKindFirmware) {
        return "the file is not a firmware image";
    }
    if (image.outcome == LoadOutcome::RecordsRejected) {
        return "the record table is missing or its count is outside 1..1023";
    }
    if (image.outcome == LoadOutcome::PayloadRejected) {
        return "the payload is missing or its length is outside 1..1048574";
    }
    return "";
}

}  // namespace

bool isWellFormedFirmware(const LoadedImage& image, std::string& reason) {
    reason.clear();
    const char* problem = imageProblem(image);
    if (*problem != '\0') {
        reason = problem;
        return false;
    }
    int64_t streamLength = -1;
    bool anySends = false;
    for (size_t i = 0; i < image.records.size(); ++i) {
        const Record& record = image.records[i];
        problem = recordProblem(record, streamLength, image.payload.size());
        if (*problem != '\0') {
            reason = recordReason(i, record, problem);
            return false;
        }
        if (record.type == kStreamSizeRecord) {
            streamLength = record.offset;
        }
        anySends = anySends || sendsSomething(record.type);
    }
    if (!anySends) {
        reason = "no record sends anything to the device";
        return false;
    }
    return true;
}
