#pragma once
// solvane-upload simulate [device options] [--record DIR]: serves a simulated
// device on a new pseudo-terminal until interrupted (native build only).
#include <cstdint>
#include <string>

#include "sim/device_config.h"

namespace CLI {
class App;
}

// The device options as given; the widths are checked by the parser, so that a
// value that does not fit is a usage error rather than cut short.
struct SimulateOptions {
    uint32_t deviceType = 2;
    uint32_t revision = 1;
    uint32_t identification = 0;             // whole word; 0: from type and revision
    uint32_t applicationIdentification = 0;  // 0: as in the bootloader
    uint32_t bootStatus = sim::kStatusBootloader;
    uint32_t statusAfterRestart = sim::kStatusRestartedBootloader;
    uint32_t initialBaud = sim::kLowSpeed;
    uint32_t blockSize = 2048;
    uint32_t chunkSize = 512;
    uint32_t streamChunkSize = 1024;
    uint32_t echoKey = sim::kDefaultEchoKey;
    uint32_t silentFromFrame = 0;
    bool neverAnswerIdentify = false;
    uint32_t garbageAtFrame = 0;
    bool garbageInsteadOfReply = false;
    uint32_t cutReplyAtFrame = 0;
    uint32_t cutReplyLength = 2;
    bool wrongEcho = false;
    bool wrongCheckByte = false;
    uint32_t hangUpAtFrame = 0;
    std::string recordFolder;
};

CLI::App* addSimulateCommand(CLI::App& app, SimulateOptions& options);
sim::DeviceConfig deviceConfigFrom(const SimulateOptions& options);
int runSimulate(const SimulateOptions& options);
