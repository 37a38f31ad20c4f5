#include "ui/file_examination.h"

#include "engine/firmware_check.h"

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
    const LoadOutcome outcome = loadUploadFile(path, image);
    if (image.kind == kKindFirmware) {
        // Judged by the procedures of the devices it lists; a payload that did not
        // load is no refusal while no record that is sent reads it.
        result.verdict =
            checkListedProcedures(image).uploadable ? FileVerdict::Firmware : FileVerdict::NotValid;
        return result;
    }
    if (outcome != LoadOutcome::Loaded) {
        result.verdict = verdictOfLoad(outcome);
        return result;
    }
    result.verdict = FileVerdict::DataFile;
    return result;
}
