#include <CLI/CLI.hpp>

#include "cli/simulate_command.h"

namespace {

void addDeviceOptions(CLI::App& command, SimulateOptions& options) {
    command
        .add_option("--device-type", options.deviceType,
                    "Device type: 1 Orlan, 2 Quenda, 3 Pelmar, 5 Sarvik, 6 Varnox, 257 Tolmen")
        ->check(CLI::Range(0, 0xFFFF))
        ->default_val(2);
    command.add_option("--revision", options.revision, "Low 16 bits of the identification word")
        ->check(CLI::Range(0, 0xFFFF))
        ->default_val(1);
    command
        .add_option("--id", options.identification,
                    "Whole identification word (e.g. 0x00020001); overrides type and revision")
        ->type_name("WORD");
    command
        .add_option("--application-id", options.applicationIdentification,
                    "Identification word while the application runs (default: as --id)")
        ->type_name("WORD");
    command
        .add_option("--boot-status", options.bootStatus,
                    "Answer to the bootloader query: 0 none, 1 application running, "
                    "2 safe mode, 3 bootloader")
        ->check(CLI::Range(0, 255))
        ->default_val(unsigned{sim::kStatusBootloader});
    command
        .add_option("--status-after-restart", options.statusAfterRestart,
                    "Answer to the query after a restart into the bootloader")
        ->check(CLI::Range(0, 255))
        ->default_val(unsigned{sim::kStatusRestartedBootloader});
    command.add_option("--initial-baud", options.initialBaud, "Line speed after power-up")
        ->check(CLI::IsMember({9600, 115200}))
        ->default_val(sim::kLowSpeed);
}

void addSizeOptions(CLI::App& command, SimulateOptions& options) {
    command.add_option("--block-size", options.blockSize, "Data-file block size")
        ->check(CLI::Range(0, 0xFFFF))
        ->default_val(2048);
    command.add_option("--chunk-size", options.chunkSize, "Data-file chunk size")
        ->check(CLI::Range(0, 0xFFFF))
        ->default_val(512);
    command
        .add_option("--stream-chunk", options.streamChunkSize,
                    "Firmware stream chunk size the device asks for")
        ->default_val(1024);
    command.add_option("--echo-key", options.echoKey, "Key of the Confirm echo")
        ->check(CLI::Range(0, 255))
        ->default_val(unsigned{sim::kDefaultEchoKey});
}

void addFaultOptions(CLI::App& command, SimulateOptions& options) {
    const char* group = "Faults (frames counted from 1)";
    command
        .add_option("--silent-from-frame", options.silentFromFrame,
                    "Answer nothing from the K-th frame on")
        ->group(group);
    command
        .add_flag("--never-answer-identify", options.neverAnswerIdentify, "Never answer Identify")
        ->group(group);
    command
        .add_option("--garbage-at-frame", options.garbageAtFrame,
                    "Send garbage before the answer to the K-th frame")
        ->group(group);
    command
        .add_flag("--garbage-instead-of-reply", options.garbageInsteadOfReply,
                  "Send the garbage in place of that answer")
        ->group(group);
    command
        .add_option("--cut-reply-at-frame", options.cutReplyAtFrame,
                    "Cut the answer to the K-th frame short")
        ->group(group);
    command.add_option("--cut-reply-length", options.cutReplyLength, "Bytes of the cut answer")
        ->group(group)
        ->default_val(2);
    command.add_flag("--wrong-echo", options.wrongEcho, "Answer every Confirm with a wrong echo")
        ->group(group);
    command
        .add_flag("--wrong-check-byte", options.wrongCheckByte,
                  "Answer every end of block with a wrong check byte")
        ->group(group);
    command
        .add_option("--hang-up-at-frame", options.hangUpAtFrame,
                    "Drop the line when the K-th frame arrives")
        ->group(group);
}

}  // namespace

CLI::App* addSimulateCommand(CLI::App& app, SimulateOptions& options) {
    CLI::App* command = app.add_subcommand(
        "simulate",
        "Serve a simulated device on a new pseudo-terminal until interrupted; its path is "
        "the first line on standard output. The default is a Quenda handset in its "
        "bootloader at 9600 baud.");
    addDeviceOptions(*command, options);
    addSizeOptions(*command, options);
    addFaultOptions(*command, options);
    command
        ->add_option("--record", options.recordFolder,
                     "On exit, write what the device received into this folder")
        ->type_name("DIR");
    return command;
}

sim::DeviceConfig deviceConfigFrom(const SimulateOptions& options) {
    sim::DeviceConfig config;
    config.identification = options.identification != 0
                                ? options.identification
                                : sim::identificationWord(static_cast<uint16_t>(options.deviceType),
                                                          static_cast<uint16_t>(options.revision));
    if (options.applicationIdentification != 0) {
        config.applicationIdentification = options.applicationIdentification;
    }
    config.bootStatus = static_cast<uint8_t>(options.bootStatus);
    config.statusAfterRestart = static_cast<uint8_t>(options.statusAfterRestart);
    config.initialBaud = options.initialBaud;
    config.blockSize = static_cast<uint16_t>(options.blockSize);
    config.chunkSize = static_cast<uint16_t>(options.chunkSize);
    config.transferParams[2] = options.streamChunkSize;
    config.echoKey = static_cast<uint8_t>(options.echoKey);
    sim::DeviceFaults& faults = config.faults;
    faults.silentFromFrame = options.silentFromFrame;
    faults.neverAnswerIdentify = options.neverAnswerIdentify;
    faults.garbageAtFrame = options.garbageAtFrame;
    faults.garbageInsteadOfReply = options.garbageInsteadOfReply;
    faults.cutReplyAtFrame = options.cutReplyAtFrame;
    faults.cutReplyLength = options.cutReplyLength;
    faults.wrongEcho = options.wrongEcho;
    faults.wrongCheckByte = options.wrongCheckByte;
    faults.hangUpAtFrame = options.hangUpAtFrame;
    return config;
}
