#include "app/file_choice_texts.h"

#include "engine/upload_file.h"
#include "util/text_pattern.h"
#include "util/translatable.h"

namespace {

// What stood in the way of reading the file, as far as the system tells.
const char* whyNotOpened(const FileFacts& facts) {
    switch (facts.access) {
        case FileAccess::Missing:
            return N_("there is no such file");
        case FileAccess::Folder:
            return N_("this is a folder, not a file");
        case FileAccess::NotAFile:
            return N_("this is a device or a pipe, not a file");
        case FileAccess::NotReadable:
            return N_("you may not read this file");
        case FileAccess::Readable:
            break;
    }
    return N_("the file could not be read");
}

const char* whyNotAnUploadFile(const FileFacts& facts) {
    if (facts.sizeKnown && facts.size < kHeaderSize) {
        return N_("the file is shorter than the header of a firmware image or data file");
    }
    return N_("the file begins neither as a firmware image nor as an astronomical data file");
}

}  // namespace

std::string checkingFileText(const std::string& shownName) {
    return fillIn(N_("Reading and checking {1} ..."), {shownName});
}

std::string fileRefusalLine(const FileExamination& examination, const std::string& shownName,
                            const FileFacts& facts) {
    std::string reason;
    switch (examination.header) {
        case HeaderCheck::CannotOpen:
            reason = whyNotOpened(facts);
            break;
        case HeaderCheck::NotUploadFile:
            reason = whyNotAnUploadFile(facts);
            break;
        case HeaderCheck::Ok:
            if (examination.uploadable) {
                return {};
            }
            reason = examination.reason;
            break;
    }
    return fillIn(N_("{1}: {2}."), {shownName, reason});
}
