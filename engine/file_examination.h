#pragma once
// What a front end learns about an upload file before any port is opened: the
// dialog's header check, then the whole file as the engine will load it, and
// whether it can be uploaded safely (a firmware image by at least one procedure
// of the device types it lists).
#include <string>

#include "engine/firmware_check.h"
#include "engine/upload_file.h"

struct FileExamination {
    HeaderCheck header = HeaderCheck::CannotOpen;
    FileHeaderSummary summary;
    LoadedImage image;
    FirmwareVerdict firmware;  // the procedures checked, for a firmware image
    bool uploadable = false;
    std::string reason;  // why the file cannot be uploaded
};

FileExamination examineUploadFile(const std::string& utf8Path);
// The same for a path as the engine takes it (a file name's bytes kept whole).
FileExamination examineUploadFile(const std::u16string& path);

// The diagnostic for a file that cannot be uploaded; empty when it can.
std::string refusalText(const FileExamination& examination, const std::string& path);
