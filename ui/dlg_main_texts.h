#pragma once
// The two status texts that the main dialog assembles itself, as 8-bit text in
// fixed buffers: the firmware validation line and the upload progress line.
#include <cstdint>

constexpr int32_t kDialogTextCapacity = 255;
using DialogText = char[kDialogTextCapacity];

// The product's prefix followed by the version's four bytes, most significant
// first, each at least two digits, separated by dots: "...version: 01.03.00.07".
// A product code without a prefix shows the version alone.
void buildFirmwareText(uint16_t productCode, uint32_t version, DialogText& text);

// "Uploading: done/total", with done never shown above total.
void buildProgressText(uint32_t done, uint32_t total, DialogText& text);
