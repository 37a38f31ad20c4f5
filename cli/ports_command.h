#pragma once
// solvane-upload ports: the serial ports present, to pick the one for --port.
#include <string>
#include <vector>

#include "platform/port_list.h"

namespace CLI {
class App;
}

CLI::App* addPortsCommand(CLI::App& app);
// One port a line, its description (and its USB adapter's chip and latency
// timer) aligned beside it, and its stable names on lines of their own below it.
std::string formatPortList(const std::vector<SerialPortInfo>& ports);
int runPorts();
