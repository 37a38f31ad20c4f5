#include "engine/file_layout_check.h"

#include <algorithm>

#include "util/text_pattern.h"
#include "util/translatable.h"

namespace {

// Where an area the loader reads ends; 0 when its count puts it out of reach
// (the loader reads none of it then).
uint64_t areaEnd(uint32_t offset, uint32_t count, uint32_t maxCount, uint64_t unit) {
    return count >= 1 && count <= maxCount ? uint64_t{offset} + count * unit : 0;
}

uint64_t headerEnd(const LoadedImage& image) {
    const FileLayout& layout = image.layout;
    const uint32_t maxPayload =
        image.kind == kKindFirmware ? kMaxFirmwarePayload : kMaxDataFilePayload;
    uint64_t end = areaEnd(layout.payloadOffset, layout.payloadLength, maxPayload, 1);
    if (image.kind == kKindFirmware) {
        end = std::max(end, areaEnd(layout.deviceIdOffset, layout.deviceIdCount, kMaxDeviceIds, 4));
        end = std::max(end,
                       areaEnd(layout.recordOffset, layout.recordCount, kMaxRecords, kRecordSize));
    }
    return end;
}

}  // namespace

std::string fileLayoutProblem(const LoadedImage& image) {
    if (image.kind != kKindFirmware && image.kind != kKindDataFile) {
        return {};
    }
    const bool firmware = image.kind == kKindFirmware;
    const FileLayout& layout = image.layout;
    const uint32_t maxPayload = firmware ? kMaxFirmwarePayload : kMaxDataFilePayload;
    if (layout.payloadLength > maxPayload) {
        return fillIn(firmware ? N_("its header gives a payload of {1} bytes, more than the {2} "
                                    "bytes a firmware image may hold: the file is damaged; "
                                    "download it again")
                               : N_("its header gives {1} bytes of data, more than the {2} bytes "
                                    "a handset holds: the file is damaged; download it again"),
                      {std::to_string(layout.payloadLength), std::to_string(maxPayload)});
    }
    // A firmware image may carry no payload when no record it sends reads one.
    if (layout.payloadLength == 0 && !firmware) {
        return N_("its header says it holds no data: the file is damaged; download it again");
    }
    const uint64_t end = headerEnd(image);
    if (layout.fileSize >= 0 && end > static_cast<uint64_t>(layout.fileSize)) {
        return fillIn(N_("the file ends at byte {1}; its header says {2}: download it again"),
                      {std::to_string(layout.fileSize), std::to_string(end)});
    }
    return {};
}
