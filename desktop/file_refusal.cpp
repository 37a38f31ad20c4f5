/*
 * Builds the line "path: reason." for a refused file. The header verdict picks the reason's
 * source: for a file not opened or not recognised, the path is queried afresh, so the answer
 * reflects the file as it is now; otherwise the examination's own reason serves.
 */
#include "desktop/file_refusal.h"

#include <sys/stat.h>
#include <unistd.h>

#include "engine/upload_file.h"

namespace {

// What stood in the way of reading the file, as far as the system tells.
const char* whyNotOpened(const std::string& bytes) {
    struct stat info {};
    if (::stat(bytes.c_str(), &info) != 0) {
        return "there is no such file";
    }
    // Type comes before permission: a readable folder passes access() too and would get only the
    // vague last text.
    if (S_ISDIR(info.st_mode)) {
        return "this is a folder, not a file";
    }
    if (!S_ISREG(info.st_mode)) {
        return "this is a device or a pipe, not a file";
    }
    if (::access(bytes.c_str(), R_OK) != 0) {
        return "you may not read this file";
    }
    return "the file could not be read";
}

const char* whyNotAnUploadFile(const std::string& bytes) {
    struct stat info {};
    // If stat fails, the size is unknown and the general text below is used.
    if (::stat(bytes.c_str(), &info) == 0 && static_cast<size_t>(info.st_size) < kHeaderSize) {
        return "the file is shorter than the header of a firmware image or data file";
    }
    return "the file begins neither as a firmware image nor as an astronomical data file";
}

}  // namespace

QString fileRefusalDetail(const FileExamination& examination, const LocalFile& file) {
    QString reason;
    switch (examination.header) {
        case HeaderCheck::CannotOpen:
            reason = QString::fromUtf8(whyNotOpened(file.bytes));
            break;
        case HeaderCheck::NotUploadFile:
            reason = QString::fromUtf8(whyNotAnUploadFile(file.bytes));
            break;
        case HeaderCheck::Ok:
            // The window takes an empty result as acceptance and moves on to connecting.
            if (examination.uploadable) {
                return {};
            }
            reason = QString::fromStdString(examination.reason);
            break;
    }
    return file.shown() + QStringLiteral(": ") + reason + QStringLiteral(".");
}
