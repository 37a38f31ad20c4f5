#include "cli/ports_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "cli/exit_codes.h"
#include "platform/port_list.h"

CLI::App* addPortsCommand(CLI::App& app) {
    return app.add_subcommand("ports", "List the serial ports present on this machine.");
}

int runPorts() {
    const std::vector<SerialPortInfo> ports = listSerialPorts();
    if (ports.empty()) {
        std::printf("No serial ports found.\n");
        return kExitSuccess;
    }
    size_t width = 0;
    for (const SerialPortInfo& port : ports) {
        width = std::max(width, port.name.size());
    }
    for (const SerialPortInfo& port : ports) {
        if (port.description.empty()) {
            std::printf("%s\n", port.name.c_str());
        } else {
            std::printf("%-*s  %s\n", static_cast<int>(width), port.name.c_str(),
                        port.description.c_str());
        }
    }
    return kExitSuccess;
}
