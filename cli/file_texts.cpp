#include "cli/file_texts.h"

#include <algorithm>

#include "util/text_helpers.h"

namespace {

constexpr int32_t kTextCapacity = 255;

struct ProductEntry {
    uint16_t code;
    const char* name;
};

const ProductEntry kProducts[] = {
    {1, "Orlan controller"}, {2, "Quenda handset"}, {3, "Pelmar controller"},
    {5, "Sarvik"},           {6, "Varnox"},         {0x0101, "Tolmen"},
};

}  // namespace

std::string productName(uint16_t productCode) {
    for (const ProductEntry& entry : kProducts) {
        if (entry.code == productCode) {
            return entry.name;
        }
    }
    return "";
}

std::string versionText(uint32_t version) {
    char text[kTextCapacity] = {};
    int32_t position = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) {
            position = appendText(".", text, kTextCapacity, position);
        }
        position = appendPaddedNumber(text, kTextCapacity, static_cast<uint16_t>(position),
                                      (version >> shift) & 0xFFu);
    }
    return text;
}

std::string progressText(uint32_t done, uint32_t total) {
    char text[kTextCapacity] = {};
    int32_t position = copyText("Uploading: ", text, kTextCapacity);
    // Counts are bounded by the loader (records, blocks), far below 2^31.
    position =
        appendInteger(static_cast<int32_t>(std::min(done, total)), text, kTextCapacity, position);
    position = appendText("/", text, kTextCapacity, position);
    appendInteger(static_cast<int32_t>(total), text, kTextCapacity, position);
    return text;
}
