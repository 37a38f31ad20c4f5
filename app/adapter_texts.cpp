#include "app/adapter_texts.h"

#include <cstdio>

#include "app/text_pattern.h"
#include "util/translatable.h"

namespace {

// Above this, the adapter holds a short answer longer than it takes to cross
// the line at 115200 baud several times over.
constexpr int kSlowLatencyTimerMs = 2;

struct ChipName {
    AdapterChip chip;
    const char* words;
};

const ChipName kChipNames[] = {
    {AdapterChip::Ftdi, N_("FTDI chip")},
    {AdapterChip::Prolific, N_("Prolific chip")},
    {AdapterChip::Wch, N_("WCH chip (CH340/CH341 family)")},
    {AdapterChip::SiliconLabs, N_("Silicon Labs chip (CP210x)")},
    {AdapterChip::CdcAcm, N_("CDC-ACM device")},
};

// Where Windows keeps an FTDI adapter's latency timer, for the user's hand.
std::string deviceManagerSteps(const std::string& port) {
    return "Device Manager, Ports (COM & LPT), the adapter's port (" + port +
           "), Properties, Port Settings, Advanced, Latency Timer (msec): 1";
}

constexpr const char* kUdevRule =
    "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", "
    "ATTR{latency_timer}=\"1\"";

// The sysfs name of a USB serial port: ttyUSB0 for /dev/ttyUSB0.
std::string usbSerialName(const std::string& port) {
    const size_t slash = port.find_last_of('/');
    const std::string name = slash == std::string::npos ? port : port.substr(slash + 1);
    return name.rfind("tty", 0) == 0 ? name : "<ttyUSBn>";
}

std::string linuxSteps(const std::string& port) {
    return "a udev rule (a line in /etc/udev/rules.d/99-serial-latency.rules), for the "
           "adapters to come:\n  " +
           std::string(kUdevRule) +
           "\nor for this adapter until it is unplugged:\n  echo 1 | sudo tee "
           "/sys/bus/usb-serial/devices/" +
           usbSerialName(port) + "/latency_timer";
}

// What opening the port tried on Linux, and what is left to the user.
std::string linuxFix(const std::string& port, const AdapterLatency& adapter) {
    const bool lowLatency = adapter.lowLatencyBefore || adapter.taken;
    if (lowLatency) {
        return "The driver of " + port + " is in low-latency mode (" +
               (adapter.lowLatencyBefore ? "it was already" : "asked for and taken") +
               "), so the adapter itself holds them: a CH340 chip waits for a full packet, where "
               "an FTDI chip in low-latency mode holds answers 1 ms at most.";
    }
    if (!adapter.flagsKnown) {
        return "The driver of " + port +
               " reports no low-latency mode, so the program could not ask for it. If it is "
               "a USB adapter, lower its latency timer to 1 ms: " +
               linuxSteps(port);
    }
    const std::string timer =
        adapter.adapter.latencyTimerMs >= 0
            ? " (its latency timer is " + std::to_string(adapter.adapter.latencyTimerMs) + " ms)"
            : std::string();
    return "Low latency was asked of the driver of " + port + timer +
           " and not taken. To lower the latency timer to 1 ms: " + linuxSteps(port);
}

const char* chipWords(AdapterChip chip) {
    for (const ChipName& entry : kChipNames) {
        if (entry.chip == chip) {
            return entry.words;
        }
    }
    return "";
}

}  // namespace

std::string adapterSummary(const AdapterFacts& adapter) {
    std::string text = chipWords(adapter.chip);
    if (adapter.latencyTimerMs >= 0) {
        text += text.empty() ? "" : ", ";
        text += fillIn(N_("latency timer {1} ms"), {std::to_string(adapter.latencyTimerMs)});
    }
    return text;
}

std::string portDescription(const SerialPortInfo& port) {
    const std::string adapter = adapterSummary(port.adapter);
    if (adapter.empty() || port.description.empty()) {
        return port.description + adapter;
    }
    return port.description + "; " + adapter;
}

bool latencyTimerSlowsUploads(int latencyTimerMs) {
    return latencyTimerMs > kSlowLatencyTimerMs;
}

std::string windowsLatencyTimerHint(const std::string& port, int latencyTimerMs) {
    const std::string ms = std::to_string(latencyTimerMs);
    return "The USB adapter on " + port + " holds each answer of the device up to " + ms +
           " ms (its latency timer), which can make the upload several times slower.\n"
           "To lower it for the uploads to come: " +
           deviceManagerSteps(port) + ".";
}

HostSystem thisHostSystem() {
#if defined(__EMSCRIPTEN__)
    return HostSystem::Browser;
#elif defined(_WIN32)
    return HostSystem::Windows;
#else
    return HostSystem::Linux;
#endif
}

std::string slowLineNotice(const std::string& port, const AnswerHold& hold,
                           const AdapterLatency& adapter, HostSystem system) {
    const double holdMs = static_cast<double>(hold.holdNs) / 1e6;
    const double times = hold.wireNs > 0 ? static_cast<double>(hold.wireNs + hold.holdNs) /
                                               static_cast<double>(hold.wireNs)
                                         : 0;
    char cost[400];
    std::snprintf(cost, sizeof cost,
                  "The device's answers reach this computer about %.0f ms late (the median of "
                  "the first %zu exchanges): the USB adapter holds them back. Every exchange of "
                  "the upload waits that much longer, about %.0f s more for every 1000 "
                  "exchanges (a short exchange takes %.1f times as long as its bytes need on "
                  "the line).\n",
                  holdMs, kHoldExchangesJudged, holdMs, times);
    switch (system) {
        case HostSystem::Linux:
            return cost + linuxFix(port, adapter);
        case HostSystem::Windows:
            return cost + ("To lower the adapter's latency timer for the uploads to come: " +
                           deviceManagerSteps(port) + ".");
        case HostSystem::Browser:
            break;
    }
    return cost +
           ("The page cannot change the adapter; the system it is plugged into can. On Linux, "
            "with " +
            linuxSteps(port) + "\nOn Windows: " + deviceManagerSteps("COMn") + ".");
}
