#pragma once
// What a simulated device received, written to a folder so that a person or a
// script can compare it with the upload file (simulate --record DIR):
//   frames.txt   every whole frame: line speed, form, command, sub-code, data in hex
//   records.txt  firmware records as the device understood them, one per line
//   stream.bin   the WriteStream chunks joined
//   blocks.bin   the data-file blocks joined in block order
//   summary.txt  counters (frames, rejected frames, stray bytes, blocks, restarts)
#include <cstdint>
#include <string>
#include <vector>

#include "sim/device_content.h"

// One line of records.txt: the command code and the record's data, in hex.
std::string recordLine(uint8_t command, const std::vector<uint8_t>& data);

// False, with the reason in error, when the folder or a file cannot be written.
bool writeDeviceRecord(const sim::DeviceContent& content, const std::string& folder,
                       std::string& error);

bool writeTextFile(const std::string& path, const std::string& text);
bool writeBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes);
