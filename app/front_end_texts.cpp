#include "app/front_end_texts.h"

#include <algorithm>
#include <cstdio>

#include "util/text_helpers.h"

namespace {

// Each product the tool knows: its name where the command line describes a file,
// and the prefix of the dialog's validated-firmware text.
struct Product {
    uint16_t productCode;
    const char* name;
    const char* prefix;
};

const Product kProducts[] = {
    {1, "Orlan controller", "Validated: Orlan Firmware, version: "},
    {2, "Quenda handset", "Validated: Quenda firmware, version: "},
    {3, "Pelmar controller", "Validated: Pelmar Firmware, version: "},
    {5, "Sarvik", "Validated: Sarvik firmware, version: "},
    {6, "Varnox", "Validated: Varnox firmware, version: "},
    {0x0101, "Tolmen", "Validated: Tolmen firmware, version: "},
};

const Product* productFor(uint16_t productCode) {
    for (const Product& entry : kProducts) {
        if (entry.productCode == productCode) {
            return &entry;
        }
    }
    return nullptr;
}

const char* prefixFor(uint16_t productCode) {
    const Product* product = productFor(productCode);
    return product != nullptr ? product->prefix : "";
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

std::string productName(uint16_t productCode) {
    const Product* product = productFor(productCode);
    return product != nullptr ? product->name : "";
}

std::string portWentAwayText(const std::string& port) {
    return "The serial port went away during the upload: " + port +
           ". Plug the cable in again, then connect and upload again.";
}

std::string recordsNotSentText(size_t stopIndex, uint8_t stopType, size_t notSent) {
    const bool one = notSent == 1;
    return "The upload stopped at record " + std::to_string(stopIndex + 1) + " (type " +
           std::to_string(stopType) + "), a type this device's upload does not know: " +
           (one ? std::string("the record after it was")
                : "the " + std::to_string(notSent) + " records after it were") +
           " not sent.";
}

std::string silentDeviceHint(uint32_t quietSeconds, const uint8_t* lastSent, size_t lastSentLength,
                             uint32_t baud) {
    std::string sent;
    char hex[4];
    for (size_t i = 0; i < lastSentLength; ++i) {
        std::snprintf(hex, sizeof hex, "%s%02X", sent.empty() ? "" : " ", lastSent[i]);
        sent += hex;
    }
    std::string text =
        "The device has not answered for " + std::to_string(quietSeconds) + " seconds. ";
    if (!sent.empty()) {
        text += "The last frame sent (" + sent + ") at " + std::to_string(baud) +
                " baud is unanswered. ";
    }
    return text +
           "Check that the cable is plugged in at both ends and what the device's display "
           "shows. Disconnect ends the upload.";
}
