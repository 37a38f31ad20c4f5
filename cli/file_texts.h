#pragma once
// Texts about an upload file and an upload, formatted by the same rules as the
// Windows dialog so that both front ends show a version or a count alike.
#include <cstdint>
#include <string>

// "Orlan controller", "Quenda handset", ...; empty for a code no product uses.
std::string productName(uint16_t productCode);

// The version's four bytes, most significant first, each at least two digits,
// separated by dots: 0x01030007 gives "01.03.00.07".
std::string versionText(uint32_t version);

// "Uploading: done/total", with done never shown above total.
std::string progressText(uint32_t done, uint32_t total);
