#pragma once
// What the main dialog decides about a chosen upload file before anything is sent.
#include <cstdint>

#include "engine/upload_file.h"
#include "util/wide_text.h"

enum class FileVerdict {
    CannotOpen,  // "Error: Unable to open the file."
    NotValid,    // neither kind, or an image the engine could not upload safely
    Firmware,
    DataFile,
};

struct FileExamination {
    FileVerdict verdict = FileVerdict::NotValid;
    FileHeaderSummary summary;  // product code and version of a firmware image
};

// Checks the header and then the whole file: a firmware image must be one that at
// least one procedure of the device types it lists can upload (everything it
// sends framable and inside the payload), and a data file must carry a payload,
// so that a file the engine would refuse or misread is refused here, at step 1.
FileExamination examineUploadFile(const WideChar* path);
