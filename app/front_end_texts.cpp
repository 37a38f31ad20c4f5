#include "app/front_end_texts.h"

#include <algorithm>
#include <cstdio>

#include "engine/device_table.h"
#include "util/text_helpers.h"
#include "util/text_pattern.h"
#include "util/translatable.h"

namespace {

// An image of a product the tool does not know shows the version alone.
const char* validatedFor(uint16_t productCode) {
    const DeviceFacts* device = deviceFacts(productCode);
    return device != nullptr ? device->validatedText : "{1}";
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
    DialogText shown = {};
    buildVersionText(version, shown);
    fillInto(validatedFor(productCode), {shown}, text, kDialogTextCapacity);
}

void buildVersionText(uint32_t version, DialogText& text) {
    text[0] = '\0';
    appendVersion(version, text, 0);
}

void buildProgressText(uint32_t done, uint32_t total, DialogText& text) {
    // Counts are bounded by the loader (records, blocks), far below 2^31.
    constexpr int32_t kNumberCapacity = 12;
    char doneText[kNumberCapacity] = {};
    char totalText[kNumberCapacity] = {};
    appendInteger(static_cast<int32_t>(std::min(done, total)), doneText, kNumberCapacity, 0);
    appendInteger(static_cast<int32_t>(total), totalText, kNumberCapacity, 0);
    fillInto(N_("Uploading: {1}/{2}"), {doneText, totalText}, text, kDialogTextCapacity);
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
    const DeviceFacts* device = deviceFacts(productCode);
    return device != nullptr ? device->name : "";
}

std::string portWentAwayText(const std::string& port) {
    return fillIn(N_("The serial port went away during the upload: {1}. Plug the cable in again, "
                     "then connect and upload again."),
                  {port});
}

std::string recordsNotSentText(size_t stopIndex, uint8_t stopType, size_t notSent) {
    const std::string record = std::to_string(stopIndex + 1);
    const std::string type = std::to_string(stopType);
    if (notSent == 1) {
        return fillIn(N_("The upload stopped at record {1} (type {2}), a type this device's upload "
                         "does not know: the record after it was not sent."),
                      {record, type});
    }
    return fillIn(N_("The upload stopped at record {1} (type {2}), a type this device's upload "
                     "does not know: the {3} records after it were not sent."),
                  {record, type, std::to_string(notSent)});
}

std::string silentDeviceHint(uint32_t quietSeconds, const uint8_t* lastSent, size_t lastSentLength,
                             uint32_t baud) {
    std::string sent;
    char hex[4];
    for (size_t i = 0; i < lastSentLength; ++i) {
        std::snprintf(hex, sizeof hex, "%s%02X", sent.empty() ? "" : " ", lastSent[i]);
        sent += hex;
    }
    const std::string seconds = std::to_string(quietSeconds);
    if (sent.empty()) {
        return fillIn(N_("The device has not answered for {1} seconds. Check that the cable is "
                         "plugged in at both ends and what the device's display shows. "
                         "Disconnect ends the upload."),
                      {seconds});
    }
    return fillIn(N_("The device has not answered for {1} seconds. The last frame sent ({2}) at "
                     "{3} baud is unanswered. Check that the cable is plugged in at both ends and "
                     "what the device's display shows. Disconnect ends the upload."),
                  {seconds, sent, std::to_string(baud)});
}
