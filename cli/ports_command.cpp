#include "cli/ports_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>

#include "app/adapter_texts.h"
#include "cli/exit_codes.h"
#include "platform/port_list.h"

CLI::App* addPortsCommand(CLI::App& app) {
    return app.add_subcommand(
        "ports",
        "List the serial ports present on this machine, each with the stable names that "
        "open it too (/dev/serial/by-id/..., /dev/serial0); any of them works as --port. "
        "A USB adapter's chip family and latency timer are shown where the system tells.");
}

std::string formatPortList(const std::vector<SerialPortInfo>& ports) {
    if (ports.empty()) {
        return "No serial ports found.\n";
    }
    size_t width = 0;
    for (const SerialPortInfo& port : ports) {
        width = std::max(width, port.name.size());
    }
    std::string text;
    for (const SerialPortInfo& port : ports) {
        text += port.name;
        const std::string description = portDescription(port);
        if (!description.empty()) {
            text += std::string(width - port.name.size() + 2, ' ') + description;
        }
        text += '\n';
        // The other names of the same port, under it.
        for (const std::string& stableName : port.stableNames) {
            text += std::string(width + 2, ' ') + "also " + stableName + '\n';
        }
    }
    return text;
}

int runPorts() {
    std::fputs(formatPortList(listSerialPorts()).c_str(), stdout);
    return kExitSuccess;
}
