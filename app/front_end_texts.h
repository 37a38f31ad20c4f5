#pragma once
// The texts every front end shows besides the status messages: the file choice's
// verdicts, the firmware validation line, the version and the upload progress.
// One copy for the Windows dialog, the desktop window and the command line.
//
// The dialog assembles its texts as 8-bit text in fixed buffers of capacity 255
// with the bounded text helpers; the other front ends take the same builders'
// results as std::string.
#include <cstddef>
#include <cstdint>
#include <string>

#include "util/translatable.h"
#include "util/wide_text.h"

constexpr int32_t kDialogTextCapacity = 255;
using DialogText = char[kDialogTextCapacity];

// The two refusals of a chosen file, and the verdict on a data file.
inline constexpr WideChar kUnableToOpenFileText[] = N_(u"Error: Unable to open the file.");
inline constexpr WideChar kNotValidFileText[] = N_(u"Error: This is not a valid firmware file.");
inline constexpr char kDataFileValidatedText[] =
    N_("File validated: Astronomical data for Solvane Quenda");

// The product's prefix followed by the version: "Validated: Orlan Firmware,
// version: 01.03.00.07". A product code without a prefix shows the version alone.
void buildFirmwareText(uint16_t productCode, uint32_t version, DialogText& text);

// The version's four bytes, most significant first, each at least two digits,
// separated by dots: 0x01030007 gives "01.03.00.07".
void buildVersionText(uint32_t version, DialogText& text);

// "Uploading: done/total", with done never shown above total.
void buildProgressText(uint32_t done, uint32_t total, DialogText& text);

std::string firmwareText(uint16_t productCode, uint32_t version);
std::string versionText(uint32_t version);
std::string progressText(uint32_t done, uint32_t total);

// "Orlan controller", "Quenda handset", ...; empty for a code no product uses.
std::string productName(uint16_t productCode);

// What every front end says when the port fails under an upload (an adapter
// unplugged): "The serial port went away during the upload: /dev/ttyUSB0. ..."
std::string portWentAwayText(const std::string& port);

// Below "Upload finished." when the basic upload stopped at a record type it does
// not know while records it could send followed (stopIndex counts from 0).
std::string recordsNotSentText(size_t stopIndex, uint8_t stopType, size_t notSent);

// Below the upload's status when the device has answered nothing for a while
// during an upload: what was sent last (its first bytes), at which speed, and
// what to check. The upload itself goes on waiting.
std::string silentDeviceHint(uint32_t quietSeconds, const uint8_t* lastSent, size_t lastSentLength,
                             uint32_t baud);
