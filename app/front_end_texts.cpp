#include "app/front_end_texts.h"

#include <algorithm>

#include "util/text_helpers.h"

namespace {

struct ProductPrefix {
    uint16_t productCode;
    const char* prefix;
};

const ProductPrefix kProductPrefixes[] = {
    {1, "Validated: Orlan Firmware, version: "},  {2, "Validated: Quenda firmware, version: "},
    {3, "Validated: Pelmar Firmware, version: "}, {5, "Validated: Sarvik firmware, version: "},
    {6, "Validated: Varnox firmware, version: "}, {0x0101, "Validated: Tolmen firmware, version: "},
};

const char* prefixFor(uint16_t productCode) {
    for (const ProductPrefix& entry : kProductPrefixes) {
        if (entry.productCode == productCode) {
            return entry.prefix;
        }
    }
    return "";
}

void appendVersion(uint32_t version, DialogText& text, int32_t position) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) {
            position = appendText(".", text, kDialogTextCapacity, position);
        }
        position = appendPaddedNumber(text, kDialogTextCapacity, static_cast<uint16_t>(position),
                                      (version >> shift) & 0xFFu);
    }
}

}  // namespace

void buildFirmwareText(uint16_t productCode, uint32_t version, DialogText& text) {
    appendVersion(version, text, appendText(prefixFor(productCode), text, kDialogTextCapacity, 0));
}

void buildVersionText(uint32_t version, DialogText& text) {
    text[0] = '\0';
    appendVersion(version, text, 0);
}

void buildProgressText(uint32_t done, uint32_t total, DialogText& text) {
    int32_t position = copyText("Uploading: ", text, kDialogTextCapacity);
    // Counts are bounded by the loader (records, blocks), far below 2^31.
    position = appendInteger(static_cast<int32_t>(std::min(done, total)), text, kDialogTextCapacity,
                             position);
    position = appendText("/", text, kDialogTextCapacity, position);
    appendInteger(static_cast<int32_t>(total), text, kDialogTextCapacity, position);
}

std::string firmwareText(uint16_t productCode, uint32_t version) {
    DialogText text = {};
    buildFirmwareText(productCode, version, text);
    return text;
}

std::string versionText(uint32_t version) {
    DialogText text = {};
    buildVersionText(version, text);
    return text;
}

std::string progressText(uint32_t done, uint32_t total) {
    DialogText text = {};
    buildProgressText(done, total, text);
    return text;
}
