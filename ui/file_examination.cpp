#include "ui/file_examination.h"

#include <string>

namespace {

FileVerdict verdictOfLoad(LoadOutcome outcome) {
    return outcome == LoadOutcome::CannotOpen ? FileVerdict::CannotOpen : FileVerdict::NotValid;
}

}  // namespace

FileExamination examineUploadFile(const WideChar* path) {
    FileExamination result;
    switch (checkHeader(path, result.summary)) {
        case HeaderCheck::CannotOpen:
            result.verdict = FileVerdict::CannotOpen;
            return result;
        case HeaderCheck::NotUploadFile:
            result.verdict = FileVerdict::NotValid;
            return result;
        case HeaderCheck::Ok:
            break;
    }
    // The engine loads the file again on its own thread; this copy only serves
    // to refuse at once what that load would refuse or could not upload.
    LoadedImage image;
    LoadOutcome outcome = loadUploadFile(path, image);
    if (outcome != LoadOutcome::Loaded) {
        result.verdict = verdictOfLoad(outcome);
        return result;
    }
    if (image.kind == kKindDataFile) {
        result.verdict = FileVerdict::DataFile;
        return result;
    }
    std::string reason;
    result.verdict =
        isWellFormedFirmware(image, reason) ? FileVerdict::Firmware : FileVerdict::NotValid;
    return result;
}
