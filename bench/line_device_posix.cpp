// A paced simulated device for uploads driven from outside the benchmark, such as
// the web page's: it serves on a pseudo-terminal until SIGINT or SIGTERM, prints
// its path as the first line, and at the end prints one line of JSON with the
// upload's figures on the device's own clock (the same reading of the line's log
// as solvane-bench's), and writes what it received into --record's folder.
//   solvane-line-device [--record DIR] [--adapter CHIP] [NAME=VALUE]...
// --adapter: as simulate's (ftdi[:MS[@PHASE]], ch340, cp210x, pl2303, none).
// NAME=VALUE: the device options of `solvane-upload simulate`, by name
// (identification=0x00010007, initial-baud=115200).
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/line_analysis.h"
#include "cli/device_record.h"
#include "sim/device_options.h"
#include "sim/pty_server_posix.h"

namespace {

double ms(int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

void printFigures(const bench::UploadFigures& figures) {
    std::printf(
        "{\"found\": %s, \"idealSeconds\": %.6f, \"measuredSeconds\": %.6f, "
        "\"efficiency\": %.6f, \"withoutDeviceLateness\": %.6f, \"exchanges\": %zu, "
        "\"turnaroundMs\": {\"median\": %.4f, \"p99\": %.4f, \"mean\": %.4f, \"max\": %.4f}}\n",
        figures.found ? "true" : "false", static_cast<double>(figures.idealNs) / 1e9,
        static_cast<double>(figures.measuredNs) / 1e9, figures.efficiency(),
        figures.hostEfficiency(), figures.turnaroundsNs.size(),
        ms(bench::quantile(figures.turnaroundsNs, 0.5)),
        ms(bench::quantile(figures.turnaroundsNs, 0.99)), ms(figures.meanTurnaroundNs()),
        ms(bench::quantile(figures.turnaroundsNs, 1.0)));
}

}  // namespace

int main(int argc, char** argv) {
    sim::DeviceConfig config;
    std::string record;
    std::string error;
    sim::AdapterSpec adapter;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--record" && i + 1 < argc) {
            record = argv[++i];
            continue;
        }
        if (argument == "--adapter" && i + 1 < argc) {
            if (!sim::parseAdapterSpec(argv[++i], adapter, error)) {
                std::fprintf(stderr, "solvane-line-device: %s\n", error.c_str());
                return 2;
            }
            continue;
        }
        const size_t equals = argument.find('=');
        if (equals == std::string::npos ||
            !sim::applyDeviceOption(argument.substr(0, equals), argument.substr(equals + 1), config,
                                    error)) {
            std::fprintf(stderr, "solvane-line-device: %s\n",
                         error.empty() ? ("not NAME=VALUE: " + argument).c_str() : error.c_str());
            return 2;
        }
    }
    // The stop signals are taken by sigwait below, never by a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::PtyServer device(config, sim::PtyServer::Pace::LineRate, sim::PtyServer::LineLog::Kept,
                          adapter);
    if (!device.start(error)) {
        std::fprintf(stderr, "solvane-line-device: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", device.devicePath().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    device.stop();

    const sim::DeviceContent content = device.snapshot();
    printFigures(bench::analyseUpload(device.lineLog(), content));
    if (!record.empty() && !writeDeviceRecord(content, record, error)) {
        std::fprintf(stderr, "solvane-line-device: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
