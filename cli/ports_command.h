#pragma once
// solvane-upload ports: the serial ports present, to pick the one for --port.
namespace CLI {
class App;
}

CLI::App* addPortsCommand(CLI::App& app);
int runPorts();
