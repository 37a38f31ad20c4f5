// solvane-upload: the command line uploader. Parses the arguments and hands over to
// the subcommand; every usage error exits with 2, whatever CLI11 would use.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>

#include "cli/catalogue_command.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/info_command.h"
#include "cli/ports_command.h"
#include "cli/sample_image.h"
#include "cli/simulate_command.h"
#include "cli/upload_command.h"
#include "cli/usage_errors.h"
#include "util/version.h"

namespace {

constexpr const char* kVersionText = "solvane-upload " SOLVANE_VERSION_TEXT;

constexpr const char* kFooter =
    "\nExamples:\n"
    "  solvane-upload ports\n"
    "  solvane-upload info firmware.bin\n"
    "  solvane-upload upload --port /dev/ttyUSB0 --baud 115200 firmware.bin\n"
    "  solvane-upload upload --port COM3 stars.bin\n"
    "  solvane-upload upload --port /dev/ttyUSB0 --report report.txt firmware.bin\n"
    "  solvane-upload catalogue firmware/\n"
    "  solvane-upload upload --port /dev/ttyUSB0 --catalogue firmware/\n"
    "\nRun 'solvane-upload SUBCOMMAND --help' for the options of each.\n"
    "Exit codes: 0 done, 1 the device or the protocol failed, 2 usage error or unusable "
    "file, 3 time-out, 130 interrupted.";

struct Commands {
    CLI::App* upload = nullptr;
    CLI::App* info = nullptr;
    CLI::App* ports = nullptr;
    CLI::App* simulate = nullptr;
    CLI::App* sample = nullptr;
    CLI::App* catalogue = nullptr;
    UploadOptions uploadOptions;
    InfoOptions infoOptions;
    SimulateOptions simulateOptions;
    SampleOptions sampleOptions;
    CatalogueOptions catalogueOptions;
};

void describe(CLI::App& app, Commands& commands) {
    app.set_version_flag("--version", kVersionText);
    app.require_subcommand(1);
    // A file argument such as /data/stars.bin is a path, not a /option, on Windows too.
    app.allow_windows_style_options(false);
    commands.upload = addUploadCommand(app, commands.uploadOptions);
    commands.info = addInfoCommand(app, commands.infoOptions);
    commands.ports = addPortsCommand(app);
    commands.simulate = addSimulateCommand(app, commands.simulateOptions);
    commands.sample = addSampleCommand(app, commands.sampleOptions);
    commands.catalogue = addCatalogueCommand(app, commands.catalogueOptions);
    // Set last: subcommands copy their parent's footer when they are added.
    app.footer(kFooter);
}

// Help and version go to standard output with exit 0; anything else the parser
// refuses is a usage error on standard error.
int reportParseError(CLI::App& app, const std::vector<std::string>& arguments,
                     const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {
        return app.exit(error);
    }
    std::fprintf(stderr, "solvane-upload: %s\n", explainUsageError(app, arguments, error).c_str());
    std::fprintf(stderr, "%s\n", usageHint(app, arguments).c_str());
    return kExitUsage;
}

int runChosen(const Commands& commands) {
    if (commands.upload->parsed()) {
        return runUpload(commands.uploadOptions);
    }
    if (commands.info->parsed()) {
        return runInfo(commands.infoOptions);
    }
    if (commands.ports->parsed()) {
        return runPorts();
    }
    if (commands.simulate->parsed()) {
        return runSimulate(commands.simulateOptions);
    }
    if (commands.catalogue->parsed()) {
        return runCatalogue(commands.catalogueOptions);
    }
    return runMakeSample(commands.sampleOptions);
}

}  // namespace

int main(int argc, char** argv) {
    prepareConsole();
    CLI::App app{
        "Uploads firmware images and Quenda data files to Solvane devices through a "
        "serial port.",
        "solvane-upload"};
    Commands commands;
    describe(app, commands);
    // CLI11 takes the arguments last first.
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    std::vector<std::string> lastFirst(arguments.rbegin(), arguments.rend());
    try {
        app.parse(lastFirst);
    } catch (const CLI::ParseError& error) {
        return reportParseError(app, arguments, error);
    }
    return runChosen(commands);
}
