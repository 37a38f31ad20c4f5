#pragma once
// What the support report says of the upload file: its name without its
// folder, what the examination found, its size and SHA-256.
#include <string>

#include "app/file_examination.h"
#include "app/session_record.h"

// path: where the file is read from; the report names it by its last part only.
RecordedFile describeUploadFile(const std::string& utf8Path, const FileExamination& examination);
