#include "engine/file_examination.h"

#include "util/utf.h"

namespace {

void checkUploadable(FileExamination& examination) {
    const LoadedImage& image = examination.image;
    if (image.kind == kKindFirmware) {
        examination.firmware = checkListedProcedures(image);
        examination.uploadable = examination.firmware.uploadable;
        examination.reason = examination.firmware.reason;
        return;
    }
    examination.uploadable = image.outcome == LoadOutcome::Loaded;
    if (!examination.uploadable) {
        examination.reason =
            "the data is empty, larger than a handset holds, or lies outside the file";
    }
}

}  // namespace

FileExamination examineUploadFile(const std::string& utf8Path) {
    return examineUploadFile(fromUtf8(utf8Path));
}

FileExamination examineUploadFile(const std::u16string& path) {
    FileExamination examination;
    examination.header = checkHeader(path.c_str(), examination.summary);
    if (examination.header != HeaderCheck::Ok) {
        return examination;
    }
    if (loadUploadFile(path.c_str(), examination.image) != LoadOutcome::Loaded &&
        examination.image.kind == 0) {
        // The header was read a moment ago; the file has changed or gone since.
        examination.reason = "the file could not be read again";
        return examination;
    }
    checkUploadable(examination);
    return examination;
}

std::string refusalText(const FileExamination& examination, const std::string& path) {
    switch (examination.header) {
        case HeaderCheck::CannotOpen:
            return "Error: Unable to open the file. (" + path + ")";
        case HeaderCheck::NotUploadFile:
            return "Error: This is not a valid firmware file. (" + path + ")";
        case HeaderCheck::Ok:
            break;
    }
    if (examination.uploadable) {
        return "";
    }
    return "Error: " + path + " cannot be uploaded: " + examination.reason + ".";
}
