#include "app/adapter_texts.h"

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
           "To lower it for the uploads to come: Device Manager, Ports (COM & LPT), the "
           "adapter's port (" +
           port + "), Properties, Port Settings, Advanced, Latency Timer (msec): 1.";
}
