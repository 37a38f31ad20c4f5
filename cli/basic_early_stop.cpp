/*
 * Finds out whether a basic upload ends while records it could send still follow, and words that
 * for the user. The stop itself comes from checkProcedure; this code only decides whether it is
 * worth reporting.
 */
#include "cli/basic_early_stop.h"

#include "engine/firmware_check.h"

namespace {

// Relies on the types from kByteRecordA to kByteRecordC being one unbroken range of numbers.
bool basicSends(uint8_t type) {
    return type >= kByteRecordA && type <= kByteRecordC;
}

}  // namespace

std::optional<EarlyStop> basicEarlyStop(const LoadedImage& image) {
    const ProcedureCheck check = checkProcedure(image, UploadProcedure::Basic);
    if (!check.endsAtRecord) {
        return std::nullopt;
    }
    const uint8_t type = image.records[check.endIndex].type;
    if (type == kStreamSizeRecord || type == kStreamRecord) {
        return std::nullopt;
    }
    bool sendableAfter = false;
    for (size_t i = check.endIndex + 1; i < image.records.size(); ++i) {
        sendableAfter = sendableAfter || basicSends(image.records[i].type);
    }
    if (!sendableAfter) {
        return std::nullopt;
    }
    // endIndex counts from 0: a stop at index 2 of 7 records gives record 3 with 4 after it,
    // sendable or not.
    return EarlyStop{check.endIndex + 1, type, image.records.size() - check.endIndex - 1};
}

std::string earlyStopText(const EarlyStop& stop) {
    const std::string after = stop.recordsAfter == 1 ? "the record after it was"
                                                     : "the " + std::to_string(stop.recordsAfter) +
                                                           " records after it were";
    return "The basic upload stopped at record " + std::to_string(stop.stopRecord) + " (" +
           recordTypeName(stop.stopType) + "): " + after + " not sent.";
}
