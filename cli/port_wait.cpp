#include "cli/port_wait.h"

#include <chrono>

#include "cli/interrupt_relay.h"
#include "cli/upload_output.h"
#include "platform/port_list.h"

namespace {

// Often enough that an upload starts as soon as the adapter is there, rarely
// enough to cost nothing.
constexpr std::chrono::milliseconds kLookEvery{100};
// A device file appears before udev has given it its group and permissions.
constexpr std::chrono::milliseconds kSettleAfterAppearing{500};

std::string waitingText(const std::string& port, int seconds) {
    return "Waiting up to " + std::to_string(seconds) + " s for " + port +
           " to appear (plug in the adapter, switch the device on); Ctrl-C stops.";
}

}  // namespace

PortWait waitForPort(const std::string& port, int seconds, InterruptRelay& interrupts,
                     iUploadOutput& output) {
    if (seconds <= 0 || portPresent(port)) {
        return PortWait::Present;
    }
    output.diagnostic(waitingText(port, seconds));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (interrupts.pause(kLookEvery)) {
            return PortWait::Interrupted;
        }
        if (portPresent(port)) {
            return interrupts.pause(kSettleAfterAppearing) ? PortWait::Interrupted
                                                           : PortWait::Present;
        }
    }
    return PortWait::GaveUp;
}
