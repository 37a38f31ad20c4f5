#include "sim/adapter_model.h"

#include <cerrno>
#include <cstdlib>

namespace sim {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;

bool parseLatency(const std::string& digits, uint32_t& latencyMs) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
        digits.size() > 3) {
        return false;
    }
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, 10);
    if (value < 1 || value > kFtdiMaxLatencyMs) {
        return false;
    }
    latencyMs = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

bool parseAdapterSpec(const std::string& text, AdapterSpec& spec, std::string& error) {
    const struct {
        const char* name;
        AdapterChip chip;
    } named[] = {
        {"none", AdapterChip::None}, {"ch340", AdapterChip::Ch340}, {"ftdi", AdapterChip::Ftdi}};
    for (const auto& [name, chip] : named) {
        if (text == name) {
            spec = AdapterSpec{chip, kFtdiDefaultLatencyMs};
            return true;
        }
    }
    uint32_t latencyMs = 0;
    if (text.rfind("ftdi:", 0) == 0 && parseLatency(text.substr(5), latencyMs)) {
        spec = AdapterSpec{AdapterChip::Ftdi, latencyMs};
        return true;
    }
    error = "adapter '" + text + "': expected none, ch340, ftdi or ftdi:MS with MS from 1 to 255";
    return false;
}

size_t AdapterModel::packetBytes() const {
    switch (spec_.chip) {
        case AdapterChip::Ftdi:
            return kFtdiPacketBytes;
        case AdapterChip::Ch340:
            return kCh340PacketBytes;
        case AdapterChip::None:
            break;
    }
    return 1;  // no adapter: every byte passes at once
}

size_t AdapterModel::receive(int64_t ns) {
    if (held_ == 0) {
        firstHeldNs_ = ns;
    }
    lastHeldNs_ = ns;
    ++held_;
    return held_ >= packetBytes() ? release() : 0;
}

int64_t AdapterModel::releaseAt() const {
    if (held_ == 0) {
        return kNever;
    }
    switch (spec_.chip) {
        case AdapterChip::Ftdi:
            return firstHeldNs_ + static_cast<int64_t>(spec_.latencyMs) * kNsPerMs;
        case AdapterChip::Ch340:
            return lastHeldNs_ + kCh340GapBytes * byteNs_;
        case AdapterChip::None:
            break;
    }
    return lastHeldNs_;
}

size_t AdapterModel::release() {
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
