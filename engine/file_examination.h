#pragma once
// What a front end learns about an upload file before any port is opened: the
// dialog's header check, then the whole file as the engine will load it, and
// whether it can be uploaded safely.
#include <string>

#include "engine/upload_file.h"

struct FileExamination {
    HeaderCheck header = HeaderCheck::CannotOpen;
    FileHeaderSummary summary;
    LoadedImage image;
    bool wellFormed = false;
    std::string reason;  // why the file is not well formed
};

FileExamination examineUploadFile(const std::string& utf8Path);

// The diagnostic for a file that cannot be uploaded; empty when it can.
std::string refusalText(const FileExamination& examination, const std::string& path);
