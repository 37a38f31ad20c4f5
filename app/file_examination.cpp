#include "app/file_examination.h"

#include "app/file_choice_texts.h"
#include "app/front_end_texts.h"
#include "engine/file_layout_check.h"
#include "engine/upload_file_reader.h"
#include "platform/file_open.h"
#include "util/text_pattern.h"
#include "util/translatable.h"
#include "util/utf.h"

namespace {

// An empty or short file is told apart from one of another kind.
int64_t fileSizeOf(const WideChar* path) {
    const FileHandle file(openFileForReading(path));
    return file ? uploadFileSize(file.get()) : -1;
}

void checkUploadable(FileExamination& examination) {
    const LoadedImage& image = examination.image;
    // A file cut short or out of bounds is told as such, not by the first record
    // that points into what is missing.
    const std::string layoutProblem = fileLayoutProblem(image);
    if (image.kind == kKindFirmware) {
        // Judged by the procedures of the devices it lists; a payload that did not
        // load is no refusal while no record that is sent reads it.
        examination.firmware = checkListedProcedures(image);
        examination.uploadable = examination.firmware.uploadable;
        if (!examination.uploadable && !layoutProblem.empty()) {
            // What the records point at is missing because the file is: that
            // is each procedure's reason too.
            for (ProcedureCheck& check : examination.firmware.procedures) {
                check.reason = layoutProblem;
            }
            examination.firmware.reason = layoutProblem;
        }
        examination.reason = examination.firmware.reason;
        if (!examination.uploadable && layoutProblem.empty()) {
            // The file is whole, but a record is made wrongly: downloading it
            // again helps only where the copy was damaged.
            examination.reason =
                fillIn(N_("{1}: the file is damaged or badly made; download it again, and if it "
                          "is refused again, ask its maker for a new one"),
                       {examination.firmware.reason});
        }
        return;
    }
    // A data file's payload is what is uploaded: its layout decides.
    examination.uploadable = layoutProblem.empty() && examination.load == LoadOutcome::Loaded;
    if (!examination.uploadable) {
        examination.reason =
            !layoutProblem.empty()
                ? layoutProblem
                : N_("the data is empty, larger than a handset holds, or lies outside the file");
    }
}

}  // namespace

FileVerdict FileExamination::verdict() const {
    switch (header) {
        case HeaderCheck::CannotOpen:
            return FileVerdict::CannotOpen;
        case HeaderCheck::NotUploadFile:
            return FileVerdict::NotValid;
        case HeaderCheck::Ok:
            break;
    }
    if (uploadable) {
        return image.kind == kKindFirmware ? FileVerdict::Firmware : FileVerdict::DataFile;
    }
    // The header was read, but the whole file no longer opens.
    if (image.kind != kKindFirmware && load == LoadOutcome::CannotOpen) {
        return FileVerdict::CannotOpen;
    }
    return FileVerdict::NotValid;
}

FileExamination examineUploadFile(const WideChar* path) {
    FileExamination examination;
    examination.header = checkHeader(path, examination.summary);
    switch (examination.header) {
        case HeaderCheck::CannotOpen:
            examination.reason = N_("the file cannot be opened");
            return examination;
        case HeaderCheck::NotUploadFile:
            examination.reason = N_("it is neither a firmware image nor an astronomical data file");
            examination.fileSize = fileSizeOf(path);
            return examination;
        case HeaderCheck::Ok:
            break;
    }
    // The engine loads the file again on its own thread; this copy serves to
    // refuse at once what that load would refuse or could not upload.
    examination.load = loadUploadFile(path, examination.image);
    if (examination.load != LoadOutcome::Loaded && examination.image.kind == 0) {
        // The header was read a moment ago; the file has changed or gone since.
        examination.reason = N_("the file could not be read again");
        return examination;
    }
    checkUploadable(examination);
    return examination;
}

FileExamination examineUploadFile(const std::string& utf8Path) {
    const std::u16string path = fromUtf8(utf8Path);
    return examineUploadFile(path.c_str());
}

const WideChar* fileRefusalStatus(const FileExamination& examination) {
    switch (examination.verdict()) {
        case FileVerdict::CannotOpen:
            return kUnableToOpenFileText;
        case FileVerdict::NotValid:
            return kNotValidFileText;
        case FileVerdict::Firmware:
        case FileVerdict::DataFile:
            break;
    }
    return nullptr;
}

std::string refusalText(const FileExamination& examination, const std::string& path) {
    if (examination.header != HeaderCheck::Ok) {
        // The status as the dialog shows it, and below it why.
        return toUtf8(fileRefusalStatus(examination)) + " (" + path + ")\n" +
               fileRefusalLine(examination, path, FileFacts());
    }
    if (examination.uploadable) {
        return "";
    }
    return "Error: " + path + " cannot be uploaded: " + examination.reason + ".";
}
