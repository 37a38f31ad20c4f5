#include "app/checked_file.h"

#include <utility>

#include "app/recorded_file.h"

CheckedFile checkedFile(std::string shownName, std::u16string enginePath,
                        FileExamination examination, const FileFacts& facts) {
    CheckedFile file;
    file.shownName = std::move(shownName);
    file.enginePath = std::move(enginePath);
    if (examination.image.kind == kKindFirmware) {
        file.basicStop = basicEarlyStop(examination.image);
    }
    file.recorded = describeUploadFile(file.enginePath, file.shownName, examination);
    examination.image = LoadedImage();
    file.examination = std::move(examination);
    file.facts = facts;
    return file;
}
