#pragma once
// What the support report says of the upload file: its name without its
// folder, what the examination found, its size and SHA-256.
#include <string>

#include "app/file_examination.h"
#include "app/session_record.h"

// utf8Path: where the file is read from; shownName: the name the user knows it
// by (the page keeps its files in a folder of the module's own), of which the
// report keeps the last part only.
RecordedFile describeUploadFile(const std::string& utf8Path, const std::string& shownName,
                                const FileExamination& examination);
// The same, for a file named as the engine names it (a name's bytes kept whole).
RecordedFile describeUploadFile(const std::u16string& path, const std::string& shownName,
                                const FileExamination& examination);
