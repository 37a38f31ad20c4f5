#include "app/file_choice_texts.h"

#include <cstdio>

#include "app/front_end_texts.h"

#include "engine/device_table.h"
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
    if (facts.sizeKnown && facts.size == 0) {
        return N_("the file is empty (0 bytes): download it again");
    }
    if (facts.sizeKnown && facts.size < kHeaderSize) {
        return N_("the file is shorter than the header of a firmware image or data file");
    }
    return N_("the file begins neither as a firmware image nor as an astronomical data file");
}

// "Pelmar controller (0x00030001)", or the word alone for a type no product uses.
std::string deviceText(uint32_t id) {
    char word[16];
    std::snprintf(word, sizeof word, "0x%08X", id);
    const std::string name = productName(deviceTypeOf(id));
    return name.empty() ? std::string(word) : name + " (" + word + ")";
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
        case HeaderCheck::NotUploadFile: {
            // The examination read the size where the system was not asked.
            FileFacts known = facts;
            if (!known.sizeKnown && examination.fileSize >= 0) {
                known.sizeKnown = true;
                known.size = static_cast<uint64_t>(examination.fileSize);
            }
            reason = whyNotAnUploadFile(known);
            break;
        }
        case HeaderCheck::Ok:
            if (examination.uploadable) {
                return {};
            }
            reason = examination.reason;
            break;
    }
    return fillIn(N_("{1}: {2}."), {shownName, reason});
}

std::string notCompatibleText(const std::vector<uint32_t>& listed, uint32_t deviceId) {
    if (listed.empty()) {
        return fillIn(N_("This file lists no device; the connected device is {1}. Choose the file "
                         "made for this device."),
                      {deviceText(deviceId)});
    }
    std::string devices;
    for (const uint32_t id : listed) {
        devices += (devices.empty() ? "" : ", ") + deviceText(id);
    }
    return fillIn(N_("This file is for {1}; the connected device is {2}. Choose the file made for "
                     "this device."),
                  {devices, deviceText(deviceId)});
}

std::string wrongDeviceText(bool dataFile, bool identified, uint32_t identity) {
    if (!identified) {
        return {};  // the status says all that is known
    }
    const std::string device = deviceText(identity);
    if (dataFile) {
        return fillIn(N_("An astronomical data file goes to the Quenda handset only; the "
                         "connected device is {1}. Connect the handset, or choose a firmware "
                         "image for this device."),
                      {device});
    }
    return fillIn(N_("The connected device, {1}, takes no firmware image from this program. "
                     "Check that the port is the device's."),
                  {device});
}
