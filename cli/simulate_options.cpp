#include <CLI/CLI.hpp>
#include <map>

#include "cli/simulate_command.h"
#include "sim/device_options.h"

CLI::App* addSimulateCommand(CLI::App& app, SimulateOptions& options) {
    CLI::App* command = app.add_subcommand(
        "simulate",
        "Serve a simulated device on a new pseudo-terminal until interrupted; its path is "
        "the first line on standard output. The default is a Quenda handset in its "
        "bootloader at 9600 baud. Numbers may be given as 0x-hexadecimal.");
    options.command = command;
    for (size_t i = 0; i < sim::deviceOptionCount(); ++i) {
        const sim::DeviceOptionInfo info = sim::deviceOption(i);
        const std::string name = std::string("--") + info.name;
        if (info.isFlag) {
            command->add_flag(name, info.help)->group("Device faults");
        } else {
            command->add_option(name, info.help)->type_name("N")->group("Device");
        }
    }
    command->add_flag("--pace", options.pace,
                      "Keep line time: every byte takes 10 bit times at the line's speed, so "
                      "an upload takes as long as on a real line");
    command
        ->add_option("--adapter", options.adapter,
                     "Deliver the device's answers as a USB adapter's chip does: ftdi[:MS] "
                     "in packets of up to 62 bytes, each sent when full or when its free-running "
                     "latency timer (default 16 ms) runs out (ftdi:MS@PHASE fixes the timer's "
                     "phase, otherwise taken at random); ch340 in packets of up to 32 bytes, "
                     "cp210x and pl2303 of up to 64, each sent when full or when the line is "
                     "quiet for three byte times; none (the default) at once")
        ->type_name("CHIP");
    command
        ->add_option("--record", options.recordFolder,
                     "On exit, write what the device received into this folder")
        ->type_name("DIR");
    return command;
}

namespace {

// A name that is not in the table counts as taking a value.
bool isFlagOption(const std::string& name) {
    for (size_t i = 0; i < sim::deviceOptionCount(); ++i) {
        const sim::DeviceOptionInfo info = sim::deviceOption(i);
        if (name == info.name) {
            return info.isFlag;
        }
    }
    return false;
}

}  // namespace

bool deviceConfigFrom(const CLI::App& command, sim::DeviceConfig& config, std::string& error) {
    // parse_order lists an option once per use; each use takes its next result.
    std::map<const CLI::Option*, size_t> used;
    for (const CLI::Option* option : command.parse_order()) {
        if (option->get_lnames().empty()) {
            continue;
        }
        const std::string& name = option->get_lnames()[0];
        // The command's own options, not the device's.
        if (name == "record" || name == "pace" || name == "adapter") {
            continue;
        }
        const size_t index = used[option]++;
        const std::string value = isFlagOption(name) || index >= option->results().size()
                                      ? std::string()
                                      : option->results()[index];
        if (!sim::applyDeviceOption(name, value, config, error)) {
            return false;
        }
    }
    return true;
}
