#pragma once
// One JSON object per line for programs that drive the uploader:
//   {"event":"status","line":"connection","code":2,"message":"Connecting..."}
//   {"event":"bootinfo","deviceId":131073,...}
//   {"event":"progress","done":1,"total":3}
//   {"event":"diagnostic","cause":"in-use","message":"..."}
//   {"event":"diagnostic","cause":"records-not-sent","stopRecord":3,"stopType":12,
//    "notSent":4,"message":"..."}
//   {"event":"retry","attempt":2,"attempts":3,"message":"..."}
//   {"event":"catalogue-choice","path":"fw/quenda.bin","kind":"firmware","product":2,
//    "version":"01.04.00.02","deviceType":2,"size":49272,"sha256":"...","message":"..."}
//   {"event":"result","exit":0,"outcome":"uploaded"}
#include <cstdint>
#include <string>

#include "cli/upload_output.h"
#include "engine/boot_info.h"

std::string statusEvent(StatusLine line, uint32_t code);
std::string bootInfoEvent(const BootInfo& info);
std::string progressEvent(uint32_t done, uint32_t total);
// cause: omitted when empty.
std::string diagnosticEvent(const std::string& text, const char* cause = "");
std::string recordsNotSentEvent(const BasicEarlyStop& stop, const std::string& text);
std::string retryEvent(int attempt, int attempts, const std::string& text);
std::string catalogueChoiceEvent(const CatalogueItem& item, uint16_t deviceType,
                                 const std::string& text);
std::string resultEvent(int exitCode, const char* outcome);
