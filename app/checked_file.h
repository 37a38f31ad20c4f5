#pragma once
// A chosen file as the window model takes it: the one examination of every front
// end, what the basic upload would leave unsent, what the system tells about
// the file and what the support report says of it, with the names the user and
// the engine know it by.
#include <string>

#include "app/file_examination.h"
#include "app/session_record.h"
#include "engine/firmware_check.h"
#include "platform/file_facts.h"

struct CheckedFile {
    std::string shownName;        // as the user knows it, in the window's lines
    std::u16string enginePath;    // as the engine loads it
    FileExamination examination;  // its image may be dropped: the engine loads its own
    BasicEarlyStop basicStop;     // of a firmware image
    FileFacts facts;              // only looked at when the file is refused
    RecordedFile recorded;        // what the support report says of it
};

// Keeps what the window needs of an examination (the early stop is found before
// the image goes) and drops the loaded image. Reads the file once more for the
// support report's SHA-256: call it where reading may take a while.
CheckedFile checkedFile(std::string shownName, std::u16string enginePath,
                        FileExamination examination, const FileFacts& facts);
