#pragma once
// A USB serial adapter between the simulated device and the host, as its chip
// hands received bytes over: it does not pass each byte on as it comes off the
// line but holds them and sends them up the USB in packets.
//
// FTDI, as its maker describes it (application note AN232B-04, "Small Amounts
// of Data and End of Buffer Conditions", and its knowledge-base page on the
// latency timer): a packet is 64 bytes, 2 status bytes and up to 62 data bytes,
// and goes at once when it is full. The latency timer (1 to 255 ms, 16 by
// default) counts from the last packet the chip sent to the host; when it runs
// out the chip sends its status bytes and whatever it holds, even nothing, and
// counts again. So the timer runs freely with its period, a full packet moves
// its phase, and a short answer waits only for the rest of the current period:
// in a request/answer loop each exchange takes the smallest whole number of
// periods that holds it. The timer's phase when the model starts is not the
// chip's to tell (it depends on when the adapter was plugged in): taken at
// random, or fixed for tests.
//
// CH340/CH341: the Linux driver (ch341.c) documents that the chip keeps
// received bytes until a full 32-byte packet (its bulk endpoint's size) unless
// bit 7 of its prescaler register is set, and sets that bit on every chip newer
// than version 0x27. When a short packet goes with the bit set is documented
// nowhere; our choice: after the line has been quiet for kQuietGapBytes byte
// times after the last byte held.
// CP210x and PL2303: neither maker's public documents (Silicon Labs' AN571
// describes the bulk pipes, not when the chip fills them) nor the Linux drivers
// (cp210x.c, pl2303.c, which pass on each bulk packet as it comes and set no
// receive timer) say how the chip holds received bytes; neither has a latency
// timer to set. Our choice: packets of their bulk endpoints' 64 bytes, sent when
// full or after the same quiet gap as the CH340.
//
// Times are the device's own clock in nanoseconds: the model keeps no clock of
// its own, so that it can be driven by the line's time or by a test.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace sim {

enum class AdapterChip { None, Ftdi, Ch340, Cp210x, Pl2303 };

constexpr uint32_t kFtdiDefaultLatencyMs = 16;
// The FTDI timer's phase taken at random when the model starts.
constexpr int64_t kRandomPhase = -1;

struct AdapterSpec {
    AdapterChip chip = AdapterChip::None;
    uint32_t latencyMs = kFtdiDefaultLatencyMs;  // FTDI's latency timer
    // FTDI: the timer runs out at the device clock's times phaseNs + k periods
    // until a full packet moves it; kRandomPhase for a phase taken at random.
    int64_t phaseNs = kRandomPhase;
};

constexpr uint32_t kFtdiMaxLatencyMs = 255;
constexpr size_t kFtdiPacketBytes = 62;
constexpr size_t kCh340PacketBytes = 32;
constexpr size_t kCp210xPacketBytes = 64;
constexpr size_t kPl2303PacketBytes = 64;
// The quiet gap of the chips without a latency timer: three byte times, as long
// as a sender that pauses between two frames; shorter would split a frame sent
// back to back.
constexpr int64_t kQuietGapBytes = 3;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// "none", "ftdi", "ftdi:MS" (MS from 1 to 255), "ftdi:MS@PHASE" (the timer's
// phase in ms, from 0 to MS - 1), "ch340", "cp210x" or "pl2303". False, with
// the reason in error and spec unchanged, for anything else.
bool parseAdapterSpec(const std::string& text, AdapterSpec& spec, std::string& error);

class AdapterModel {
  public:
    explicit AdapterModel(AdapterSpec spec);

    // The time of one byte at the line's speed, which the quiet gap is made of.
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
    // FTDI: the first time the timer runs out after ns.
    int64_t expiryAfter(int64_t ns) const;

    const AdapterSpec spec_;
    int64_t periodNs_ = 0;
    int64_t byteNs_ = 0;
    size_t held_ = 0;
    int64_t firstHeldNs_ = 0;
    int64_t lastHeldNs_ = 0;
    // FTDI: when the chip last sent a packet, full or at the timer's end (the
    // phase, before any).
    int64_t lastPacketNs_ = 0;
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
