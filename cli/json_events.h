#pragma once
// One JSON object per line for programs that drive the uploader:
//   {"event":"status","line":"connection","code":2,"message":"Connecting..."}
//   {"event":"bootinfo","deviceId":131073,...}
//   {"event":"progress","done":1,"total":3}
//   {"event":"result","exit":0,"outcome":"uploaded"}
#include <cstdint>
#include <string>

#include "app/boot_info.h"
#include "cli/upload_output.h"

std::string statusEvent(StatusLine line, uint32_t code);
std::string bootInfoEvent(const BootInfo& info);
std::string progressEvent(uint32_t done, uint32_t total);
std::string diagnosticEvent(const std::string& text);
std::string resultEvent(int exitCode, const char* outcome);
