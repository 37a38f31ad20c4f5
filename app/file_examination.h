#pragma once
// What every front end learns about an upload file before any port is opened:
// the header check, then the whole file as the engine will load it, and whether
// it can be uploaded safely (a firmware image by at least one procedure of the
// device types it lists, a data file with a payload), so that a file the engine
// would refuse or misread is refused at once.
#include <string>

#include "engine/firmware_check.h"
#include "engine/upload_file.h"
#include "util/wide_text.h"

// What the file choice shows: one of the two refusals, or the kind validated.
enum class FileVerdict {
    CannotOpen,  // "Error: Unable to open the file."
    NotValid,    // "Error: This is not a valid firmware file."
    Firmware,
    DataFile,
};

struct FileExamination {
    HeaderCheck header = HeaderCheck::CannotOpen;
    FileHeaderSummary summary;  // kind, product code and version from the header
    LoadedImage image;
    LoadOutcome load = LoadOutcome::NothingLoaded;
    FirmwareVerdict firmware;  // the procedures checked, for a firmware image
    bool uploadable = false;
    // What is wrong with the file, in words for users ("the file cannot be
    // opened", ...); empty when it can be uploaded. Says more than the status.
    std::string reason;
    // The file's size in bytes when it is no upload file; -1 otherwise.
    int64_t fileSize = -1;

    FileVerdict verdict() const;
};

FileExamination examineUploadFile(const WideChar* path);
FileExamination examineUploadFile(const std::string& utf8Path);

// The status line of a refused file, or null when the file can be uploaded.
const WideChar* fileRefusalStatus(const FileExamination& examination);

// The diagnostic for a file that cannot be uploaded (the status line with the
// path, or the path with the reason); empty when it can.
std::string refusalText(const FileExamination& examination, const std::string& path);
