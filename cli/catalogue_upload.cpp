#include "cli/catalogue_upload.h"

#include <cstdio>
#include <filesystem>

#include "app/front_end_texts.h"
#include "app/maker_catalogue.h"
#include "cli/exit_codes.h"
#include "cli/recording_output.h"
#include "cli/whole_file.h"
#include "util/text_pattern.h"

namespace fs = std::filesystem;

namespace {

// The catalogue named on the command line and the folder its paths start from.
struct CatalogueSource {
    fs::path file;
    fs::path folder;
};

CatalogueSource sourceOf(const std::string& given) {
    const fs::path path = fs::u8path(given);
    std::error_code error;
    if (fs::is_directory(path, error)) {
        return {path / kCatalogueFileName, path};
    }
    return {path, path.parent_path()};
}

// Ends the run before any upload, the support report (--report) written all the same.
int stopBeforeUpload(const UploadOptions& options, RecordingOutput& output,
                     const SessionRecord& record, const char* cause, const std::string& text,
                     const char* outcome) {
    output.causedDiagnostic(cause, text);
    output.result(kExitUsage, outcome);
    writeUploadReport(options, record);
    return kExitUsage;
}

std::string noEntryText(const CatalogueReading& reading, uint16_t deviceType,
                        const std::string& version) {
    const std::string wanted = version.empty() ? "no entry" : "no entry of version " + version;
    return "Nothing uploaded: the catalogue has " + wanted +
           " for the connected device (device "
           "type " +
           std::to_string(deviceType) + ", " + catalogueProductName(deviceType) +
           "). It has: " + productsListed(reading.items) + ".";
}

std::string choiceText(const CatalogueItem& item, uint16_t deviceType, const std::string& version) {
    const std::string why =
        version.empty() ? "the newest entry" : "the entry of version " + version;
    return "Chosen from the catalogue: " + item.path + ", " + catalogueItemName(item) +
           " version " + versionText(item.version) + " of " + item.date + ": " + why +
           " that lists device type " + std::to_string(deviceType) +
           ", the connected device's; its size and SHA-256 are the ones listed.";
}

}  // namespace

int runCatalogueUpload(const UploadOptions& options) {
    LoadedImage nothingYet;
    const std::unique_ptr<iUploadOutput> shown = uploadOutputFor(options, nothingYet);
    // The report, when there is no upload, is of the catalogue and the identification.
    SessionRecord record;
    RecordingOutput output(*shown, record);
    const CatalogueSource source = sourceOf(options.catalogue);
    std::string text;
    if (!readWholeFile(source.file, text)) {
        return stopBeforeUpload(
            options, output, record, "catalogue-unreadable",
            "Error: The catalogue " + source.file.u8string() + " cannot be opened.",
            "unusable-file");
    }
    const CatalogueReading reading = readCatalogue(text);
    if (reading.failure != CatalogueFailure::None) {
        return stopBeforeUpload(options, output, record, "catalogue-unusable",
                                "Error: " + source.file.u8string() + ": " + reading.failureText(),
                                "unusable-file");
    }
    for (const std::string& leftOut : reading.leftOut) {
        output.causedDiagnostic("catalogue-entry-left-out", leftOut);
    }
    if (reading.items.empty()) {
        return stopBeforeUpload(
            options, output, record, "catalogue-empty",
            "Error: The catalogue " + source.file.u8string() + " lists no entry that can be used.",
            "unusable-file");
    }

    const DeviceIdentity device = identifyDevice(options, output, record);
    if (device.exitCode != kExitSuccess) {
        writeUploadReport(options, record);
        return device.exitCode;
    }
    const CatalogueItem* chosen =
        chooseItem(reading.items, device.deviceType, options.catalogueVersion);
    if (chosen == nullptr) {
        return stopBeforeUpload(options, output, record, "no-catalogue-entry",
                                noEntryText(reading, device.deviceType, options.catalogueVersion),
                                "no-catalogue-entry");
    }
    const fs::path file = source.folder / fs::u8path(chosen->path);
    std::string bytes;
    if (!readWholeFile(file, bytes)) {
        return stopBeforeUpload(
            options, output, record, "catalogue-file-missing",
            "Error: " + file.u8string() + ", which the catalogue lists, cannot be opened.",
            "unusable-file");
    }
    const std::string mismatch =
        bytesMismatch(*chosen, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!mismatch.empty()) {
        return stopBeforeUpload(
            options, output, record, "catalogue-mismatch",
            "Error: " + file.u8string() + " is not the file the catalogue lists: " + mismatch + ".",
            "unusable-file");
    }
    output.chosenFromCatalogue(*chosen, device.deviceType,
                               choiceText(*chosen, device.deviceType, options.catalogueVersion));
    UploadOptions upload = options;
    upload.catalogue.clear();
    upload.file = file.u8string();
    if (device.deviceBaud != 0) {
        upload.baud = device.deviceBaud;  // it stays where the identification left it
    }
    return runUpload(upload);
}
