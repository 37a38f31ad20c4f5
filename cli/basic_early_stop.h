#pragma once
// A basic upload ends at the first record type the basic bootloader does not
// know. When records it could have sent follow that record, the upload still
// reports "Upload finished.", and the user is told what was left out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/upload_file.h"

struct EarlyStop {
    size_t stopRecord = 0;  // counted from 1, as "info" counts them
    uint8_t stopType = 0;
    size_t recordsAfter = 0;  // records after the stop, none of them sent
};

// Where the basic upload of this image stops early, or nothing when it sends all
// it can. A stop at the stream part of a combined image (StreamSizeRecord,
// StreamRecord) is what such an image is made for and is not early.
std::optional<EarlyStop> basicEarlyStop(const LoadedImage& image);

// "The basic upload stopped at record 3 (type 12): the 4 records after it were
// not sent."
std::string earlyStopText(const EarlyStop& stop);
