#include "cli/info_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>

#include "app/file_examination.h"
#include "app/front_end_texts.h"
#include "cli/exit_codes.h"

CLI::App* addInfoCommand(CLI::App& app, InfoOptions& options) {
    CLI::App* info = app.add_subcommand(
        "info", "Describe an upload file and check that it can be uploaded safely.");
    info->add_option("FILE", options.file, "Firmware image (SVFW) or data file (SVDS)")->required();
    return info;
}

namespace {

void printField(const char* name, const std::string& value) {
    std::printf("%-13s %s\n", name, value.c_str());
}

std::string productText(uint16_t code) {
    const std::string name = productName(code);
    const std::string number = "product code " + std::to_string(code);
    return name.empty() ? "unknown (" + number + ")" : name + " (" + number + ")";
}

std::string payloadText(const std::vector<uint8_t>& payload) {
    return payload.empty() ? "none loaded" : std::to_string(payload.size()) + " bytes";
}

std::string hexWord(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string deviceList(const std::vector<uint32_t>& ids) {
    if (ids.empty()) {
        return "none listed";
    }
    std::string text;
    for (uint32_t id : ids) {
        text += (text.empty() ? "" : ", ") + hexWord(id);
    }
    return text;
}

std::string recordCounts(const std::vector<Record>& records) {
    std::map<uint8_t, size_t> byType;
    for (const Record& record : records) {
        ++byType[record.type];
    }
    std::string parts;
    for (const auto& [type, count] : byType) {
        parts += (parts.empty() ? "" : ", ") + recordTypeName(type) + " " + std::to_string(count);
    }
    const std::string total = std::to_string(records.size());
    return parts.empty() ? total : total + " (" + parts + ")";
}

void printFirmware(const FileExamination& examination) {
    const LoadedImage& image = examination.image;
    printField("Kind:", "firmware image (SVFW)");
    printField("Product:", productText(examination.summary.productCode));
    printField("Version:", versionText(examination.summary.version));
    printField("Devices:", deviceList(image.deviceIds));
    printField("Records:", recordCounts(image.records));
    printField("Step total:", std::to_string(image.progressTotal));
    printField("Payload:", payloadText(image.payload));
}

// One line for each procedure checked: the device types the image lists decide
// which (both when it lists none that takes firmware).
void printProcedures(const FileExamination& examination) {
    const char* name = "Upload:";
    for (const ProcedureCheck& check : examination.firmware.procedures) {
        const std::string verdict =
            check.canUpload ? "yes, " + skipText(examination.image, check) : "no: " + check.reason;
        printField(name, std::string(procedureName(check.procedure)) + " (" +
                             procedureDeviceTypes(check.procedure) + "): " + verdict);
        name = "";
    }
}

void printDataFile(const FileExamination& examination) {
    printField("Kind:", "data file (SVDS): astronomical data for the Quenda handset");
    printField("Payload:", payloadText(examination.image.payload));
}

}  // namespace

int runInfo(const InfoOptions& options) {
    const FileExamination examination = examineUploadFile(options.file);
    if (examination.header != HeaderCheck::Ok) {
        std::fprintf(stderr, "%s\n", refusalText(examination, options.file).c_str());
        return kExitUsage;
    }
    printField("File:", options.file);
    if (examination.summary.kind == kKindFirmware) {
        printFirmware(examination);
        printProcedures(examination);
    } else {
        printDataFile(examination);
    }
    printField("Uploadable:", examination.uploadable ? "yes" : "no: " + examination.reason);
    return kExitSuccess;
}
