#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "cli/device_record.h"
#include "cli/exit_codes.h"
#include "cli/interrupt_watch.h"
#include "cli/simulate_command.h"
#include "sim/pty_server_posix.h"

namespace {

// Lets one thread sleep until another asks it to stop. The request is a flag kept under the lock,
// so one raised before wait() begins is not lost, and the predicate sends a spurious wake-up back
// to sleep.
struct StopRequest {
    std::mutex lock;
    std::condition_variable raised;
    bool requested = false;

    void raise() {
        std::lock_guard<std::mutex> guard(lock);
        requested = true;
        raised.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> guard(lock);
        raised.wait(guard, [this] { return requested; });
    }
};

// No folder means no record was asked for, which counts as success.
int writeRecord(const sim::PtyServer& server, const std::string& folder) {
    if (folder.empty()) {
        return kExitSuccess;
    }
    std::string error;
    if (!writeDeviceRecord(server.snapshot(), folder, error)) {
        std::fprintf(stderr, "Error: %s\n", error.c_str());
        return kExitDeviceFailed;
    }
    std::fprintf(stderr, "What the device received is in %s\n", folder.c_str());
    return kExitSuccess;
}

}  // namespace

int runSimulate(const SimulateOptions& options) {
    sim::DeviceConfig config;
    std::string error;
    sim::AdapterSpec adapter;
    if (!deviceConfigFrom(*options.command, config, error) ||
        !sim::parseAdapterSpec(options.adapter, adapter, error)) {
        std::fprintf(stderr,
                     "solvane-upload: %s\nRun 'solvane-upload simulate --help' for usage.\n",
                     error.c_str());
        return kExitUsage;
    }
    StopRequest stop;
    InterruptWatch interruptWatch([&stop] { stop.raise(); });
    sim::PtyServer server(
        config, options.pace ? sim::PtyServer::Pace::LineRate : sim::PtyServer::Pace::Instant,
        sim::PtyServer::LineLog::Off, adapter);
    if (!server.start(error)) {
        std::fprintf(stderr, "Error: cannot create a pseudo-terminal: %s\n", error.c_str());
        return kExitDeviceFailed;
    }
    // Scripts read the path from the first line, so it goes out at once.
    std::printf("%s\n", server.devicePath().c_str());
    std::fflush(stdout);
    const std::string through = adapter.chip == sim::AdapterChip::None
                                    ? std::string()
                                    : " through a modelled " + options.adapter + " adapter";
    std::fprintf(stderr,
                 "Simulated device 0x%08X (device type %u) serving on %s%s%s; Ctrl-C ends it.\n",
                 config.identification, config.deviceType(), server.devicePath().c_str(),
                 options.pace ? " at line rate" : "", through.c_str());
    stop.wait();
    server.stop();
    return writeRecord(server, options.recordFolder);
}
