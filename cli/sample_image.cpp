#include "cli/sample_image.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli/device_record.h"
#include "cli/exit_codes.h"
#include "sim/image_builder.h"

namespace {

constexpr uint32_t kSampleVersion = 0x01040002;         // shown as 01.04.00.02
constexpr uint32_t kQuendaIdentification = 0x00020001;  // the simulator's default handset
constexpr size_t kStreamBytes = 48 * 1024;              // a whole number of 1 KiB chunks
constexpr uint32_t kLoadAddress = 0x08004000;

// Varied bytes, 0x11 and 0x13 among them, so that a line that is not binary-safe
// shows up as a difference.
std::vector<uint8_t> sampleStream() {
    std::vector<uint8_t> bytes(kStreamBytes);
    uint32_t state = 0x2545F491;
    for (uint8_t& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state);
    }
    return bytes;
}

struct Sample {
    sim::FirmwareImageBuilder image;
    std::string expectedRecords;
    std::vector<uint8_t> expectedStream;
};

Sample buildSample() {
    Sample sample;
    const std::vector<uint8_t> sync = {0x53, 0x4F, 0x4C, 0x56, 0x11, 0x13, 0x00, 0xFF};
    const uint8_t address[] = {kLoadAddress & 0xFF, (kLoadAddress >> 8) & 0xFF,
                               (kLoadAddress >> 16) & 0xFF, kLoadAddress >> 24};
    sample.expectedStream = sampleStream();
    sample.image.productCode(2).version(kSampleVersion).deviceId(kQuendaIdentification);
    sample.image.byteRecordA(0x01).valueRecord32(kLoadAddress).syncRecord(sync).byteRecordB(0x02);
    // The stream ends the image: the streamed upload sends nothing after it.
    sample.image.stream(sample.expectedStream);
    // What the device must take in: WriteA, WriteValue, Confirm, WriteB, then the stream.
    sample.expectedRecords = recordLine(0x16, {0x01}) +
                             recordLine(0x19, std::vector<uint8_t>(address, address + 4)) +
                             recordLine(0x18, sync) + recordLine(0x17, {0x02});
    return sample;
}

bool writeExpected(const Sample& sample, const std::string& folder) {
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    return !failure && writeTextFile(folder + "/records.txt", sample.expectedRecords) &&
           writeBinaryFile(folder + "/stream.bin", sample.expectedStream);
}

}  // namespace

CLI::App* addSampleCommand(CLI::App& app, SampleOptions& options) {
    CLI::App* command =
        app.add_subcommand("make-sample", "Write the demo's sample Quenda firmware image");
    command->group("");  // a developer's tool: not listed in the help
    command->add_option("FILE", options.file, "Where to write the image")->required();
    command->add_option("--expected", options.expectedFolder,
                        "Also write what a device must receive into this folder");
    return command;
}

int runMakeSample(const SampleOptions& options) {
    const Sample sample = buildSample();
    if (!sample.image.writeFile(options.file)) {
        std::fprintf(stderr, "Error: cannot write %s\n", options.file.c_str());
        return kExitDeviceFailed;
    }
    if (!options.expectedFolder.empty() && !writeExpected(sample, options.expectedFolder)) {
        std::fprintf(stderr, "Error: cannot write into %s\n", options.expectedFolder.c_str());
        return kExitDeviceFailed;
    }
    return kExitSuccess;
}
