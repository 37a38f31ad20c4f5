#pragma once
// The lines below the step 1 status of an upload window: that a chosen file is
// being read, and why a file is refused (its name and what is wrong with it; the
// status line already says that it is refused).
#include <cstdint>
#include <string>
#include <vector>

#include "app/file_examination.h"
#include "platform/file_facts.h"

// "Reading and checking firmware.bin ..."
std::string checkingFileText(const std::string& shownName);

// "firmware.bin: there is no such file."; empty when the file can be uploaded.
std::string fileRefusalLine(const FileExamination& examination, const std::string& shownName,
                            const FileFacts& facts);

// Below "This firmware is not compatible with the connected device.": the devices
// the file lists (by product name where known, and identification word) and the
// connected one, and what to do.
std::string notCompatibleText(const std::vector<uint32_t>& listed, uint32_t deviceId);

// Below "Error: Cannot connect: Incompatible device": the connected device (its
// identification word from its answer to Identify) does not take this kind of
// file. Empty when it did not answer Identify.
std::string wrongDeviceText(bool dataFile, bool identified, uint32_t identity);
