#include "sim/adapter_model.h"

#include <cstdlib>
#include <random>

namespace sim {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;

// A whole number from 0 to 999 written in digits only.
bool parseSmallNumber(const std::string& digits, unsigned long& value) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
        digits.size() > 3) {
        return false;
    }
    value = std::strtoul(digits.c_str(), nullptr, 10);
    return true;
}

// "MS" or "MS@PHASE", after "ftdi:".
bool parseFtdiTimer(const std::string& text, AdapterSpec& spec) {
    const size_t at = text.find('@');
    unsigned long latency = 0;
    if (!parseSmallNumber(text.substr(0, at), latency) || latency < 1 ||
        latency > kFtdiMaxLatencyMs) {
        return false;
    }
    unsigned long phase = 0;
    const bool phased = at != std::string::npos;
    if (phased && (!parseSmallNumber(text.substr(at + 1), phase) || phase >= latency)) {
        return false;
    }
    spec = AdapterSpec{AdapterChip::Ftdi, static_cast<uint32_t>(latency),
                       phased ? static_cast<int64_t>(phase) * kNsPerMs : kRandomPhase};
    return true;
}

// Where the timer's periods begin on the device's clock.
int64_t startingPhase(const AdapterSpec& spec, int64_t periodNs) {
    if (spec.phaseNs != kRandomPhase) {
        return spec.phaseNs;
    }
    if (spec.chip != AdapterChip::Ftdi) {
        return 0;  // no timer
    }
    std::random_device seed;
    std::uniform_int_distribution<int64_t> anywhere(0, periodNs - 1);
    return anywhere(seed);
}

}  // namespace

bool parseAdapterSpec(const std::string& text, AdapterSpec& spec, std::string& error) {
    const struct {
        const char* name;
        AdapterChip chip;
    } named[] = {{"none", AdapterChip::None},
                 {"ch340", AdapterChip::Ch340},
                 {"cp210x", AdapterChip::Cp210x},
                 {"pl2303", AdapterChip::Pl2303},
                 {"ftdi", AdapterChip::Ftdi}};
    for (const auto& [name, chip] : named) {
        if (text == name) {
            spec = AdapterSpec{chip, kFtdiDefaultLatencyMs, kRandomPhase};
            return true;
        }
    }
    if (text.rfind("ftdi:", 0) == 0 && parseFtdiTimer(text.substr(5), spec)) {
        return true;
    }
    error = "adapter '" + text +
            "': expected none, ch340, cp210x, pl2303, ftdi, ftdi:MS with MS from 1 to 255, or "
            "ftdi:MS@PHASE with PHASE from 0 to MS - 1";
    return false;
}

AdapterModel::AdapterModel(AdapterSpec spec)
    : spec_(spec), periodNs_(static_cast<int64_t>(spec.latencyMs) * kNsPerMs) {
    if (periodNs_ <= 0) {
        periodNs_ = kNsPerMs;  // a timer of 0 runs out every millisecond, as 1 does
    }
    lastPacketNs_ = startingPhase(spec_, periodNs_);
}

size_t AdapterModel::packetBytes() const {
    switch (spec_.chip) {
        case AdapterChip::Ftdi:
            return kFtdiPacketBytes;
        case AdapterChip::Ch340:
            return kCh340PacketBytes;
        case AdapterChip::Cp210x:
            return kCp210xPacketBytes;
        case AdapterChip::Pl2303:
            return kPl2303PacketBytes;
        case AdapterChip::None:
            break;
    }
    return 1;  // no adapter: every byte passes at once
}

int64_t AdapterModel::expiryAfter(int64_t ns) const {
    if (ns < lastPacketNs_) {
        return lastPacketNs_;  // it joins the packet being sent
    }
    return lastPacketNs_ + ((ns - lastPacketNs_) / periodNs_ + 1) * periodNs_;
}

size_t AdapterModel::receive(int64_t ns) {
    if (held_ == 0) {
        firstHeldNs_ = ns;
    }
    lastHeldNs_ = ns;
    ++held_;
    if (held_ < packetBytes()) {
        return 0;
    }
    // A full packet goes now, and the latency timer counts from it.
    lastPacketNs_ = ns;
    const size_t count = held_;
    held_ = 0;
    return count;
}

int64_t AdapterModel::releaseAt() const {
    if (held_ == 0) {
        return kNever;
    }
    switch (spec_.chip) {
        case AdapterChip::Ftdi:
            return expiryAfter(firstHeldNs_);
        case AdapterChip::Ch340:
        case AdapterChip::Cp210x:
        case AdapterChip::Pl2303:
            return lastHeldNs_ + kQuietGapBytes * byteNs_;
        case AdapterChip::None:
            break;
    }
    return lastHeldNs_;
}

size_t AdapterModel::release() {
    if (held_ > 0 && spec_.chip == AdapterChip::Ftdi) {
        lastPacketNs_ = releaseAt();
    }
    const size_t count = held_;
    held_ = 0;
    return count;
}

bool AnswerThroughAdapter::next(AdapterDelivery& delivery) {
    while (true) {
        const int64_t arrival =
            arrived_ < count_ ? firstByteNs_ + static_cast<int64_t>(arrived_) * perByteNs_ : kNever;
        // Held bytes whose time comes before the next byte go first.
        const int64_t due = model_.releaseAt();
        if (due != kNever && due <= arrival) {
            delivery = AdapterDelivery{due, model_.release()};
            return true;
        }
        if (arrived_ == count_) {
            return false;
        }
        ++arrived_;
        const size_t packet = model_.receive(arrival);
        if (packet > 0) {
            delivery = AdapterDelivery{arrival, packet};
            return true;
        }
    }
}

}  // namespace sim
