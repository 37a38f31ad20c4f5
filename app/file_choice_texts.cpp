#include "app/file_choice_texts.h"

#include "engine/upload_file.h"

namespace {

// What stood in the way of reading the file, as far as the system tells.
const char* whyNotOpened(const FileFacts& facts) {
    switch (facts.access) {
        case FileAccess::Missing:
            return "there is no such file";
        case FileAccess::Folder:
            return "this is a folder, not a file";
        case FileAccess::NotAFile:
            return "this is a device or a pipe, not a file";
        case FileAccess::NotReadable:
            return "you may not read this file";
        case FileAccess::Readable:
            break;
    }
    return "the file could not be read";
}

const char* whyNotAnUploadFile(const FileFacts& facts) {
    if (facts.sizeKnown && facts.size < kHeaderSize) {
        return "the file is shorter than the header of a firmware image or data file";
    }
    return "the file begins neither as a firmware image nor as an astronomical data file";
}

}  // namespace

std::string checkingFileText(const std::string& shownName) {
    return "Reading and checking " + shownName + " ...";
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
    return shownName + ": " + reason + ".";
}
