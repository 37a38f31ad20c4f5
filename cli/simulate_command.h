#pragma once
// solvane-upload simulate [device options] [--pace] [--adapter CHIP] [--record DIR]: serves a
// simulated device on a new pseudo-terminal until interrupted (native build only). The device
// options are the simulator's own table, one --name per entry.
#include <string>

#include "sim/device_config.h"

namespace CLI {
class App;
}

struct SimulateOptions {
    CLI::App* command = nullptr;  // the parsed subcommand, for its device options
    std::string recordFolder;
    bool pace = false;             // keep line time, as a real serial line does
    std::string adapter = "none";  // the USB adapter modelled: sim::parseAdapterSpec
};

CLI::App* addSimulateCommand(CLI::App& app, SimulateOptions& options);

// Applies the device options in the order the user gave them (a later
// --device-type replaces the upper half of an earlier --identification). False,
// with the reason in error, for a value the device does not take.
bool deviceConfigFrom(const CLI::App& command, sim::DeviceConfig& config, std::string& error);

int runSimulate(const SimulateOptions& options);
