#pragma once
// A USB serial adapter between the simulated device and the host, as its chip
// hands received bytes over: it does not pass each byte on as it comes off the
// line but holds them and sends them up the USB in packets.
//
// FTDI: packets of up to 62 bytes (64 less two status bytes); a packet goes
// when it is full, or when the latency timer (1 to 255 ms, 16 by default)
// runs out since the first byte held.
// CH340: packets of up to 32 bytes; a packet goes when it is full, or when the
// line has been quiet for kCh340GapBytes byte times after the last byte held.
//
// Times are the device's own clock in nanoseconds: the model keeps no clock of
// its own, so that it can be driven by the line's time or by a test.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace sim {

enum class AdapterChip { None, Ftdi, Ch340 };

constexpr uint32_t kFtdiDefaultLatencyMs = 16;

struct AdapterSpec {
    AdapterChip chip = AdapterChip::None;
    uint32_t latencyMs = kFtdiDefaultLatencyMs;  // FTDI's latency timer
};

constexpr uint32_t kFtdiMaxLatencyMs = 255;
constexpr size_t kFtdiPacketBytes = 62;
constexpr size_t kCh340PacketBytes = 32;
// The CH340's quiet gap: three byte times, as long as a sender that pauses
// between two frames; shorter would split a frame sent back to back.
constexpr int64_t kCh340GapBytes = 3;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// "none", "ftdi", "ftdi:MS" (MS from 1 to 255) or "ch340". False, with the
// reason in error and spec unchanged, for anything else.
bool parseAdapterSpec(const std::string& text, AdapterSpec& spec, std::string& error);

class AdapterModel {
  public:
    explicit AdapterModel(AdapterSpec spec) : spec_(spec) {}

    // The time of one byte at the line's speed, which the CH340's gap is made of.
    void setByteNs(int64_t byteNs) { byteNs_ = byteNs; }

    // A byte came off the line into the chip at ns. Returns how many bytes the
    // chip hands to the host at that moment: a packet it has just filled, or 0.
    // Bytes held and due before ns must have been taken with release() first.
    size_t receive(int64_t ns);
    // When the bytes held now go to the host if no more come; kNever when none
    // are held.
    int64_t releaseAt() const;
    // Hands over what is held (at releaseAt()): the count.
    size_t release();
    size_t held() const { return held_; }
    // False without an adapter: every byte passes at once.
    bool holdsBytes() const { return spec_.chip != AdapterChip::None; }

  private:
    size_t packetBytes() const;

    const AdapterSpec spec_;
    int64_t byteNs_ = 0;
    size_t held_ = 0;
    int64_t firstHeldNs_ = 0;
    int64_t lastHeldNs_ = 0;
};

// One packet the host receives: when, and how many bytes.
struct AdapterDelivery {
    int64_t ns;
    size_t bytes;
};

// One answer's way through the adapter: its count bytes come off the line one
// after another, the first at firstByteNs and each next perByteNs later (0:
// all at once). next() gives the packets the host receives, in order.
class AnswerThroughAdapter {
  public:
    AnswerThroughAdapter(AdapterModel& model, int64_t firstByteNs, int64_t perByteNs, size_t count)
        : model_(model), firstByteNs_(firstByteNs), perByteNs_(perByteNs), count_(count) {}

    // The next packet; false when the whole answer has been handed over.
    bool next(AdapterDelivery& delivery);

  private:
    AdapterModel& model_;
    const int64_t firstByteNs_;
    const int64_t perByteNs_;
    const size_t count_;
    size_t arrived_ = 0;
};

}  // namespace sim
