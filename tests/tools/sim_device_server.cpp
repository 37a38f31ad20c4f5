// The simulated device for the end-to-end tests of SolvaneUploader.exe, which run
// under Wine and cannot create a pseudo-terminal themselves. Built with the host
// compiler; the test starts it as a native program (Wine runs those too):
//
//   sim_device_server LINK STATE_FILE [NAME=VALUE ...]
//
// It serves a simulated device, configured with the named device options, on a
// new pseudo-terminal and points LINK (normally $WINEPREFIX/dosdevices/comN) at
// it: Wine looks a COM port up there each time it is opened. STATE_FILE always
// holds what the device has received so far, rewritten whole (by rename) when it
// changes:
//
//   state serving|stopped
//   frames N / garbled N / rejected N / confirmed-blocks N
//   record CC HEX     one line per firmware record, in order
//   stream HEX        the stream chunks joined
//   datafile HEX      the data-file blocks joined in block order
//
// It ends when STATE_FILE.stop appears, when the process that started it has
// gone, or on SIGTERM or SIGINT; then it removes LINK and writes the final state.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sim/device_options.h"
#include "sim/pty_server_posix.h"

namespace {

volatile sig_atomic_t stopRequested = 0;

void requestStop(int) {
    stopRequested = 1;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string describe(const sim::DeviceContent& content, bool serving) {
    std::ostringstream out;
    out << "state " << (serving ? "serving" : "stopped") << "\n";
    out << "frames " << content.frameCount << "\n";
    out << "garbled " << content.garbledBytes << "\n";
    out << "rejected " << content.rejectedFrames << "\n";
    out << "confirmed-blocks " << content.confirmedBlocks() << "\n";
    for (const sim::ReceivedRecord& record : content.records) {
        out << "record " << hex({record.command}) << " " << hex(record.data) << "\n";
    }
    out << "stream " << hex(content.stream) << "\n";
    out << "datafile " << hex(content.dataFile()) << "\n";
    return out.str();
}

bool writeWhole(const std::string& path, const std::string& text) {
    const std::string fresh = path + ".new";
    {
        std::ofstream file(fresh, std::ios::trunc);
        file << text;
        if (!file) {
            return false;
        }
    }
    return std::rename(fresh.c_str(), path.c_str()) == 0;
}

bool pointLinkAt(const std::string& link, const std::string& target) {
    const std::string fresh = link + ".new";
    unlink(fresh.c_str());
    return symlink(target.c_str(), fresh.c_str()) == 0 &&
           std::rename(fresh.c_str(), link.c_str()) == 0;
}

bool fileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LINK STATE_FILE [NAME=VALUE ...]\n", argv[0]);
        return 2;
    }
    const std::string link = argv[1];
    const std::string stateFile = argv[2];
    sim::DeviceConfig config;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const size_t equals = option.find('=');
        std::string error;
        if (equals == std::string::npos ||
            !sim::applyDeviceOption(option.substr(0, equals), option.substr(equals + 1), config,
                                    error)) {
            std::fprintf(stderr, "%s: bad device option %s %s\n", argv[0], option.c_str(),
                         error.c_str());
            return 2;
        }
    }
    signal(SIGTERM, requestStop);
    signal(SIGINT, requestStop);
    // Wine starts native programs through a short-lived intermediate process, so
    // the parent is no sign of the test's life: the stop file, a signal or, for a
    // test that died, a generous lifetime ends the server.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(15);

    sim::PtyServer server(config);
    std::string error;
    if (!server.start(error) || !pointLinkAt(link, server.devicePath())) {
        std::fprintf(stderr, "%s: cannot serve on %s: %s\n", argv[0], link.c_str(), error.c_str());
        return 1;
    }
    std::string written;
    while (!stopRequested && !fileExists(stateFile + ".stop") &&
           std::chrono::steady_clock::now() < giveUpAt) {
        const std::string state = describe(server.snapshot(), true);
        if (state != written && writeWhole(stateFile, state)) {
            written = state;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    unlink(link.c_str());
    server.stop();
    writeWhole(stateFile, describe(server.snapshot(), false));
    return 0;
}
