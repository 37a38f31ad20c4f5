#include "engine/firmware_check.h"

#include <algorithm>
#include <map>

#include "engine/device_table.h"
#include "util/text_pattern.h"
#include "util/translatable.h"

namespace {

std::string recordLabel(size_t index, const Record& record) {
    return "record " + std::to_string(index + 1) + " (" + recordTypeName(record.type) + ")";
}

// All arithmetic in 64 bits: offset and lengths come from the file and may be
// anything a 32-bit field holds. Nothing read is always inside, wherever it points
// and whether or not the image has a payload.
bool inside(uint64_t offset, uint64_t length, uint64_t payloadSize) {
    return length == 0 || (offset <= payloadSize && length <= payloadSize - offset);
}

// Why a record cannot go, as a phrase about it: "record 3 (DataRecord) ...",
// the record's number and type filled in.
std::string recordReason(const char* pattern, size_t index, const Record& record) {
    return fillIn(pattern, {std::to_string(index + 1), recordTypeName(record.type)});
}

// Empty when the record can be framed from the payload; otherwise what is wrong,
// as a pattern for recordReason. Only for the records that both procedures frame
// the same way (types 1 to 5).
const char* framingProblem(const Record& record, uint64_t payloadSize) {
    uint64_t bytesRead = record.length;
    switch (record.type) {
        case kSyncRecord:
            // The bytes sent are followed by the bytes the device must echo.
            bytesRead *= 2;
            [[fallthrough]];
        case kDataRecord:
            if (record.length > kMaxShortFrameData) {
                return N_("record {1} ({2}) carries more than 251 bytes");
            }
            break;
        case kValueRecord:
            if (record.length != 2 && record.length != 4) {
                return N_("record {1} ({2}) has a length other than 2 or 4");
            }
            break;
        default:
            return "";
    }
    return inside(record.offset, bytesRead, payloadSize)
               ? ""
               : N_("record {1} ({2}) refers to bytes outside the payload");
}

bool framable(size_t index, const Record& record, uint64_t payloadSize, ProcedureCheck& check) {
    const char* problem = framingProblem(record, payloadSize);
    if (*problem != '\0') {
        check.reason = recordReason(problem, index, record);
        return false;
    }
    return true;
}

// Why the loaded image as a whole cannot be uploaded, or empty. A payload that
// did not load is no reason on its own: records that read none still go.
const char* imageProblem(const LoadedImage& image) {
    // These outcomes leave the previous image in place; it is not what the user chose.
    switch (image.outcome) {
        case LoadOutcome::NothingLoaded:
            return N_("no file has been loaded");
        case LoadOutcome::CannotOpen:
            return N_("the file could not be opened");
        case LoadOutcome::NotUploadFile:
            return N_("the file is not an upload file");
        default:
            break;
    }
    if (image.kind != kKindFirmware) {
        return N_("the file is not a firmware image");
    }
    if (image.records.empty()) {
        return N_("the record table is missing or its count is outside 1..1023");
    }
    return "";
}

// The basic bootloader knows types 1 to 7; the upload stops at any other.
// Returns the number of records that put a frame on the line.
size_t walkBasic(const LoadedImage& image, ProcedureCheck& check) {
    const std::vector<Record>& records = image.records;
    size_t sent = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& record = records[i];
        if (record.type < kByteRecordA || record.type > kByteRecordC) {
            check.endIndex = i;
            check.endsAtRecord = true;
            if (sent == 0) {
                check.reason = recordReason(
                    N_("record {1} ({2}) stops the basic upload before anything is sent"), i,
                    record);
            }
            return sent;
        }
        if (!framable(i, record, image.payload.size(), check)) {
            return sent;
        }
        ++sent;
    }
    check.endIndex = records.size();
    if (sent == 0) {
        check.reason = N_("no record sends anything to the device");
    }
    return sent;
}

bool checkStream(size_t index, const Record& record, int64_t streamLength, uint64_t payloadSize,
                 ProcedureCheck& check) {
    const char* problem = "";
    if (streamLength < 0) {
        // Its length is unknown: neither sending nothing nor guessing is an upload.
        problem = N_("record {1} ({2}) has no StreamSizeRecord before it");
    } else if (streamLength > 0 && record.offset >= payloadSize) {
        problem = N_("record {1} ({2}) starts outside the payload");
    } else if (!inside(record.offset, static_cast<uint64_t>(streamLength), payloadSize)) {
        problem = N_("record {1} ({2}) streams bytes beyond the end of the payload");
    }
    if (*problem != '\0') {
        check.reason = recordReason(problem, index, record);
        return false;
    }
    check.sendsStream = streamLength > 0;
    return true;
}

// The streamed upload sends types 1 to 4, takes the stream length from the last
// StreamSizeRecord, passes over every other type and ends at the StreamRecord.
size_t walkStreamed(const LoadedImage& image, ProcedureCheck& check) {
    const std::vector<Record>& records = image.records;
    const uint64_t payloadSize = image.payload.size();
    int64_t streamLength = -1;
    size_t sent = 0;
    check.endIndex = records.size();
    for (size_t i = 0; i < records.size() && !check.endsAtRecord; ++i) {
        const Record& record = records[i];
        switch (record.type) {
            case kByteRecordA:
            case kByteRecordB:
            case kSyncRecord:
            case kValueRecord:
                if (!framable(i, record, payloadSize, check)) {
                    return sent;
                }
                ++sent;
                break;
            case kStreamSizeRecord:
                streamLength = record.offset;
                break;
            case kStreamRecord:
                check.endIndex = i;
                check.endsAtRecord = true;
                if (!checkStream(i, record, streamLength, payloadSize, check)) {
                    return sent;
                }
                sent += check.sendsStream ? 1 : 0;
                break;
            default:
                ++check.passedOver;
                break;
        }
    }
    if (sent == 0) {
        check.reason = check.endsAtRecord
                           ? N_("the stream is empty and no other record sends anything")
                           : N_("no record sends anything to the device");
    }
    return sent;
}

std::string recordRange(size_t first, size_t count) {
    if (first + 1 == count) {
        return "record " + std::to_string(first + 1) + " is";
    }
    return "records " + std::to_string(first + 1) + " to " + std::to_string(count) + " are";
}

std::string passedOverText(const LoadedImage& image, const ProcedureCheck& check) {
    std::map<uint8_t, size_t> byType;
    for (size_t i = 0; i < check.endIndex; ++i) {
        const uint8_t type = image.records[i].type;
        if (type != kStreamSizeRecord && (type < kByteRecordA || type > kValueRecord)) {
            ++byType[type];
        }
    }
    std::string parts;
    for (const auto& [type, count] : byType) {
        parts += (parts.empty() ? "" : ", ") + recordTypeName(type) + " " + std::to_string(count);
    }
    const size_t total = check.passedOver;
    return "passes over " + std::to_string(total) + (total == 1 ? " record (" : " records (") +
           parts + ")";
}

std::string streamedSkipText(const LoadedImage& image, const ProcedureCheck& check) {
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (check.passedOver > 0) {
        add(passedOverText(image, check));
    }
    if (check.endsAtRecord && !check.sendsStream) {
        add("the stream is empty");
    }
    const size_t count = image.records.size();
    if (check.endsAtRecord && check.endIndex + 1 < count) {
        add("ends at the StreamRecord (record " + std::to_string(check.endIndex + 1) + "), so " +
            recordRange(check.endIndex + 1, count) + " not sent");
    }
    return text;
}

}  // namespace

std::string recordTypeName(uint8_t type) {
    static const char* const kNames[] = {
        "type 0",     "ByteRecordA", "ByteRecordB", "SyncRecord",       "ValueRecord",
        "DataRecord", "StepRecord",  "ByteRecordC", "StreamSizeRecord", "StreamRecord",
    };
    return type < sizeof kNames / sizeof kNames[0] ? kNames[type]
                                                   : fillIn(N_("type {1}"), {std::to_string(type)});
}

ProcedureCheck checkProcedure(const LoadedImage& image, UploadProcedure procedure) {
    ProcedureCheck check;
    check.procedure = procedure;
    check.reason = imageProblem(image);
    if (!check.reason.empty()) {
        return check;
    }
    const size_t sent =
        procedure == UploadProcedure::Basic ? walkBasic(image, check) : walkStreamed(image, check);
    check.canUpload = sent > 0 && check.reason.empty();
    return check;
}

FirmwareVerdict checkListedProcedures(const LoadedImage& image) {
    bool basic = false;
    bool streamed = false;
    for (uint32_t id : image.deviceIds) {
        const DeviceFacts* device = deviceFacts(deviceTypeOf(id));
        if (device != nullptr) {
            basic = basic || device->procedure == UploadProcedure::Basic;
            streamed = streamed || device->procedure == UploadProcedure::Streamed;
        }
    }
    if (!basic && !streamed) {
        basic = streamed = true;
    }
    FirmwareVerdict verdict;
    if (basic) {
        verdict.procedures.push_back(checkProcedure(image, UploadProcedure::Basic));
    }
    if (streamed) {
        verdict.procedures.push_back(checkProcedure(image, UploadProcedure::Streamed));
    }
    for (const ProcedureCheck& check : verdict.procedures) {
        verdict.uploadable = verdict.uploadable || check.canUpload;
    }
    if (verdict.uploadable) {
        return verdict;
    }
    const std::string& first = verdict.procedures.front().reason;
    if (verdict.procedures.size() == 1 || verdict.procedures.back().reason == first) {
        verdict.reason = first;
        return verdict;
    }
    // Both were checked, basic first, and each has its own reason.
    verdict.reason = fillIn(N_("basic upload: {1}; streamed upload: {2}"),
                            {first, verdict.procedures.back().reason});
    return verdict;
}

BasicEarlyStop basicEarlyStop(const LoadedImage& image) {
    ProcedureCheck check;
    walkBasic(image, check);
    BasicEarlyStop stop;
    if (!check.endsAtRecord || !check.reason.empty()) {
        return stop;
    }
    const uint8_t type = image.records[check.endIndex].type;
    if (type == kStreamSizeRecord || type == kStreamRecord) {
        return stop;
    }
    const auto sendable = [](const Record& record) {
        return record.type >= kByteRecordA && record.type <= kByteRecordC;
    };
    const auto after = image.records.begin() + static_cast<std::ptrdiff_t>(check.endIndex) + 1;
    if (std::none_of(after, image.records.end(), sendable)) {
        return stop;
    }
    stop.stopsEarly = true;
    stop.stopIndex = check.endIndex;
    stop.stopType = type;
    stop.notSent = image.records.size() - check.endIndex - 1;
    return stop;
}

const char* procedureName(UploadProcedure procedure) {
    return procedure == UploadProcedure::Basic ? "basic upload" : "streamed upload";
}

std::string procedureDeviceTypes(UploadProcedure procedure) {
    std::string types;
    size_t count = 0;
    const DeviceRows rows = allDevices();
    for (const DeviceFacts* row = rows.begin; row != rows.end; ++row) {
        if (row->procedure == procedure) {
            types += (types.empty() ? "" : ", ") + std::to_string(row->type);
            ++count;
        }
    }
    return (count == 1 ? "device type " : "device types ") + types;
}

std::string skipText(const LoadedImage& image, const ProcedureCheck& check) {
    std::string text;
    if (check.procedure == UploadProcedure::Streamed) {
        text = streamedSkipText(image, check);
    } else if (check.endsAtRecord) {
        const Record& stop = image.records[check.endIndex];
        text = "stops at " + recordLabel(check.endIndex, stop) + ", so " +
               recordRange(check.endIndex, image.records.size()) + " not sent";
    }
    return text.empty() ? "sends every record" : text;
}
