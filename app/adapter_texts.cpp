#include "app/adapter_texts.h"

#include <cstdio>

#include "util/text_pattern.h"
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

// Where Windows keeps an FTDI adapter's latency timer, for the user's hand. A
// translation writes Windows' own names as Windows shows them in its language
// and keeps the driver's pages (Port Settings, Advanced, Latency Timer (msec))
// in English, as the driver shows them.
std::string deviceManagerSteps(const std::string& port) {
    return fillIn(N_("Device Manager, Ports (COM & LPT), the adapter's port ({1}), Properties, "
                     "Port Settings, Advanced, Latency Timer (msec): 1"),
                  {port});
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

// The words around the rule and the command are translated; the file name, the
// rule and the command are typed as they stand.
std::string linuxSteps(const std::string& port) {
    return fillIn(N_("a udev rule (a line in {1}), for the adapters to come:"),
                  {"/etc/udev/rules.d/99-serial-latency.rules"}) +
           "\n  " + kUdevRule + "\n" + N_("or for this adapter until it is unplugged:") +
           "\n  echo 1 | sudo tee /sys/bus/usb-serial/devices/" + usbSerialName(port) +
           "/latency_timer";
}

// What opening the port tried on Linux, and what is left to the user.
std::string linuxFix(const std::string& port, const AdapterLatency& adapter) {
    if (adapter.lowLatencyBefore || adapter.taken) {
        return fillIn(
            N_("The driver of {1} is in low-latency mode ({2}), so the adapter itself "
               "holds them: a CH340 chip waits for a full packet, where an FTDI chip in "
               "low-latency mode holds answers 1 ms at most."),
            {port, adapter.lowLatencyBefore ? N_("it was already") : N_("asked for and taken")});
    }
    if (!adapter.flagsKnown) {
        return fillIn(
            N_("The driver of {1} reports no low-latency mode, so the program could not "
               "ask for it. If it is a USB adapter, lower its latency timer to 1 ms: {2}"),
            {port, linuxSteps(port)});
    }
    if (adapter.adapter.latencyTimerMs >= 0) {
        return fillIn(N_("Low latency was asked of the driver of {1} (its latency timer is {2} ms) "
                         "and not taken. To lower the latency timer to 1 ms: {3}"),
                      {port, std::to_string(adapter.adapter.latencyTimerMs), linuxSteps(port)});
    }
    return fillIn(N_("Low latency was asked of the driver of {1} and not taken. To lower the "
                     "latency timer to 1 ms: {2}"),
                  {port, linuxSteps(port)});
}

// A number with this many decimals, for the words of the slow-line notice.
std::string decimal(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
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
    return fillIn(N_("{1}; {2}"), {port.description, adapter});
}

bool latencyTimerSlowsUploads(int latencyTimerMs) {
    return latencyTimerMs > kSlowLatencyTimerMs;
}

std::string windowsLatencyTimerHint(const std::string& port, int latencyTimerMs) {
    const std::string ms = std::to_string(latencyTimerMs);
    return "The USB adapter on " + port + " holds each answer of the device up to " + ms +
           " ms (its latency timer), which can make the upload take up to about twice as long.\n"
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
    // What the upload pays: the mean of the holds its exchanges had, long ones
    // that the adapter held little among them; the median of the judged ones
    // only while none has been costed.
    const double costMs =
        static_cast<double>(hold.costedExchanges > 0 ? hold.meanCostedHoldNs() : hold.holdNs) / 1e6;
    const std::string cost =
        fillIn(N_("The device's answers reach this computer about {1} ms late (the median of the "
                  "first {2} short exchanges): the USB adapter holds them back. Measured on the "
                  "upload's exchanges since then, that costs about {3} s more for every 1000 "
                  "exchanges (a short exchange takes {4} times as long as its bytes need on the "
                  "line)."),
               {decimal(holdMs, 0), std::to_string(kHoldExchangesJudged),
                decimal(costMs, costMs < 10 ? 1 : 0), decimal(times, 1)}) +
        "\n";
    switch (system) {
        case HostSystem::Linux:
            return cost + linuxFix(port, adapter);
        case HostSystem::Windows:
            return cost + fillIn(N_("To lower the adapter's latency timer for the uploads to "
                                    "come: {1}."),
                                 {deviceManagerSteps(port)});
        case HostSystem::Browser:
            break;
    }
    return cost +
           fillIn(N_("The page cannot change the adapter; the system it is plugged into can. On "
                     "Linux, with {1}"),
                  {linuxSteps(port)}) +
           "\n" + fillIn(N_("On Windows: {1}."), {deviceManagerSteps("COMn")});
}
