#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/adapter_model.h"

namespace {

using sim::AdapterChip;
using sim::AdapterDelivery;
using sim::AdapterSpec;

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kAt115200 = 86'805;   // ns a byte at 115200 baud
constexpr int64_t kAt9600 = 1'041'666;  // ns a byte at 9600 baud

struct HeldCase {
    const char* label;
    AdapterSpec spec;
    int64_t perByteNs;  // 0: the answer reaches the chip all at once
    size_t answerBytes;
    std::vector<AdapterDelivery> expected;  // from the answer's first byte at 0
};

std::vector<AdapterDelivery> deliveries(const HeldCase& c, int64_t firstByteNs) {
    sim::AdapterModel model(c.spec);
    model.setByteNs(c.perByteNs == 0 ? kAt115200 : c.perByteNs);
    sim::AnswerThroughAdapter answer(model, firstByteNs, c.perByteNs, c.answerBytes);
    std::vector<AdapterDelivery> got;
    AdapterDelivery delivery{};
    while (answer.next(delivery)) {
        got.push_back(delivery);
    }
    EXPECT_EQ(model.held(), 0u) << c.label;
    return got;
}

// The device's clock is not at 0; the FTDI timer of these cases last ran out
// when the answer's first byte came.
constexpr int64_t kStart = 5'000 * kMs;

TEST(AdapterModelTest, HandsAnswersOverAsTheChipHoldsThem) {
    const AdapterSpec ftdi16{AdapterChip::Ftdi, 16, kStart};
    const AdapterSpec ftdi1{AdapterChip::Ftdi, 1, kStart};
    const AdapterSpec ch340{AdapterChip::Ch340, 16};
    const AdapterSpec cp210x{AdapterChip::Cp210x, 16};
    const AdapterSpec pl2303{AdapterChip::Pl2303, 16};
    const AdapterSpec none{AdapterChip::None, 16};
    const int64_t p = kAt115200;
    const std::vector<HeldCase> cases = {
        // FTDI at 16 ms: a short answer waits for the timer, a full packet goes
        // at once and the timer counts again from it.
        {"ftdi:16, 1 byte", ftdi16, p, 1, {{16 * kMs, 1}}},
        {"ftdi:16, 5 bytes", ftdi16, p, 5, {{16 * kMs, 5}}},
        {"ftdi:16, 62 bytes", ftdi16, p, 62, {{61 * p, 62}}},
        {"ftdi:16, 63 bytes", ftdi16, p, 63, {{61 * p, 62}, {61 * p + 16 * kMs, 1}}},
        // Three full packets as they fill, the rest a period after the last.
        {"ftdi:16, 200 bytes",
         ftdi16,
         p,
         200,
         {{61 * p, 62}, {123 * p, 62}, {185 * p, 62}, {185 * p + 16 * kMs, 14}}},
        {"ftdi:16, 200 bytes at once", ftdi16, 0, 200, {{0, 62}, {0, 62}, {0, 62}, {16 * kMs, 14}}},
        // FTDI at 1 ms: the timer runs out every millisecond and takes what came.
        {"ftdi:1, 1 byte", ftdi1, p, 1, {{1 * kMs, 1}}},
        {"ftdi:1, 5 bytes", ftdi1, p, 5, {{1 * kMs, 5}}},
        {"ftdi:1, 63 bytes",
         ftdi1,
         p,
         63,
         {{1 * kMs, 12}, {2 * kMs, 12}, {3 * kMs, 11}, {4 * kMs, 12}, {5 * kMs, 11}, {6 * kMs, 5}}},
        // At 9600 a byte takes longer than the timer: each goes alone.
        {"ftdi:1 at 9600, 3 bytes", ftdi1, kAt9600, 3, {{kMs, 1}, {2 * kMs, 1}, {3 * kMs, 1}}},
        // CH340: 32-byte packets, the rest after a quiet gap of three byte times.
        {"ch340, 1 byte", ch340, p, 1, {{3 * p, 1}}},
        {"ch340, 5 bytes", ch340, p, 5, {{7 * p, 5}}},
        {"ch340, 62 bytes", ch340, p, 62, {{31 * p, 32}, {64 * p, 30}}},
        {"ch340, 63 bytes", ch340, p, 63, {{31 * p, 32}, {65 * p, 31}}},
        {"ch340, 200 bytes",
         ch340,
         p,
         200,
         {{31 * p, 32},
          {63 * p, 32},
          {95 * p, 32},
          {127 * p, 32},
          {159 * p, 32},
          {191 * p, 32},
          {202 * p, 8}}},
        // CP210x and PL2303: 64-byte packets, the rest after the same gap.
        {"cp210x, 5 bytes", cp210x, p, 5, {{7 * p, 5}}},
        {"cp210x, 200 bytes",
         cp210x,
         p,
         200,
         {{63 * p, 64}, {127 * p, 64}, {191 * p, 64}, {202 * p, 8}}},
        {"pl2303, 65 bytes", pl2303, p, 65, {{63 * p, 64}, {67 * p, 1}}},
        // No adapter: every byte as it comes off the line.
        {"none, 3 bytes", none, p, 3, {{0, 1}, {p, 1}, {2 * p, 1}}},
    };
    for (const HeldCase& c : cases) {
        const std::vector<AdapterDelivery> got = deliveries(c, kStart);
        ASSERT_EQ(got.size(), c.expected.size()) << c.label;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].ns - kStart, c.expected[i].ns) << c.label << ", packet " << i;
            EXPECT_EQ(got[i].bytes, c.expected[i].bytes) << c.label << ", packet " << i;
        }
    }
}

// The timer runs freely: it counts from the last packet the chip sent, full or
// at the timer's end with or without data, not from the first byte held.
TEST(AdapterModelTest, TheFtdiTimerCountsFromTheLastPacketSent) {
    sim::AdapterModel model(AdapterSpec{AdapterChip::Ftdi, 16, 0});
    EXPECT_EQ(model.releaseAt(), sim::kNever);
    EXPECT_EQ(model.receive(100), 0u);
    EXPECT_EQ(model.receive(10 * kMs), 0u);
    EXPECT_EQ(model.releaseAt(), 16 * kMs);  // the end of the first period
    EXPECT_EQ(model.release(), 2u);
    // A byte in the next period waits only for its rest.
    EXPECT_EQ(model.receive(30 * kMs), 0u);
    EXPECT_EQ(model.releaseAt(), 32 * kMs);
    EXPECT_EQ(model.release(), 1u);
    // Periods that ran out with nothing held kept the timer's phase.
    EXPECT_EQ(model.receive(100 * kMs), 0u);
    EXPECT_EQ(model.releaseAt(), 112 * kMs);
    EXPECT_EQ(model.release(), 1u);
    // A full packet moves it.
    for (int i = 0; i < 61; ++i) {
        EXPECT_EQ(model.receive(120 * kMs), 0u);
    }
    EXPECT_EQ(model.receive(121 * kMs), 62u);
    EXPECT_EQ(model.receive(122 * kMs), 0u);
    EXPECT_EQ(model.releaseAt(), 137 * kMs);
}

// A request/answer loop: the host sends the next request as soon as it has the
// answer, and the exchange itself (request and answer on the line, the device's
// turnaround) takes ownNs. Every round after the first takes the smallest whole
// number of periods that holds it, so at 16 ms a round is 16 ms whatever the
// exchange's own length below that.
TEST(AdapterModelTest, ARequestAnswerLoopTakesWholePeriods) {
    const struct {
        uint32_t latencyMs;
        int64_t ownNs;
        int64_t roundNs;
    } cases[] = {
        {16, 1 * kMs, 16 * kMs},  {16, 8'600'000, 16 * kMs}, {16, 15'900'000, 16 * kMs},
        {16, 17 * kMs, 32 * kMs}, {16, 89 * kMs, 96 * kMs},  {8, 8'600'000, 16 * kMs},
        {8, 5 * kMs, 8 * kMs},    {4, 8'600'000, 12 * kMs},  {2, 8'600'000, 10 * kMs},
        {1, 8'600'000, 9 * kMs},
    };
    const size_t answerBytes = 5;
    for (const auto& c : cases) {
        for (const int64_t phase : {int64_t{0}, int64_t{3 * kMs / 4}}) {
            sim::AdapterModel model(AdapterSpec{AdapterChip::Ftdi, c.latencyMs, phase});
            model.setByteNs(kAt115200);
            int64_t requestAt = 1'000 * kMs + 123;
            for (int round = 0; round < 10; ++round) {
                const int64_t firstByte = requestAt + c.ownNs - answerBytes * kAt115200;
                sim::AnswerThroughAdapter answer(model, firstByte, kAt115200, answerBytes);
                // The first round may split the answer at the end of a period.
                AdapterDelivery delivery{};
                size_t packets = 0;
                size_t bytes = 0;
                for (AdapterDelivery packet{}; answer.next(packet); ++packets) {
                    delivery = packet;
                    bytes += packet.bytes;
                }
                EXPECT_EQ(bytes, answerBytes);
                if (round > 0) {
                    EXPECT_EQ(packets, 1u);
                }
                const int64_t roundNs = delivery.ns - requestAt;
                if (round == 0) {
                    // Wherever the timer's phase was at start: no longer than
                    // the exchange and a period.
                    EXPECT_GT(roundNs, c.ownNs - kAt115200);
                    EXPECT_LE(roundNs, c.ownNs + c.latencyMs * kMs);
                } else {
                    EXPECT_EQ(roundNs, c.roundNs)
                        << c.latencyMs << " ms, exchange " << c.ownNs << " ns, round " << round;
                }
                requestAt = delivery.ns;
            }
        }
    }
}

// Started without a phase, the timer's periods begin anywhere.
TEST(AdapterModelTest, TheTimerPhaseAtStartIsTakenAtRandom) {
    std::vector<int64_t> seen;
    for (int i = 0; i < 20; ++i) {
        sim::AdapterModel model(AdapterSpec{AdapterChip::Ftdi, 16});
        model.receive(kStart);
        const int64_t due = model.releaseAt();
        EXPECT_GT(due, kStart);
        EXPECT_LE(due, kStart + 16 * kMs);
        seen.push_back(due);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 1);
}

TEST(AdapterModelTest, ReadsTheAdapterAsTheCommandLineNamesIt) {
    struct Named {
        const char* text;
        bool ok;
        AdapterChip chip;
        uint32_t latencyMs;
        int64_t phaseNs;
    };
    const int64_t random = sim::kRandomPhase;
    const Named cases[] = {
        {"none", true, AdapterChip::None, 16, random},
        {"ftdi", true, AdapterChip::Ftdi, 16, random},
        {"ftdi:1", true, AdapterChip::Ftdi, 1, random},
        {"ftdi:255", true, AdapterChip::Ftdi, 255, random},
        {"ftdi:16@0", true, AdapterChip::Ftdi, 16, 0},
        {"ftdi:16@15", true, AdapterChip::Ftdi, 16, 15 * kMs},
        {"ch340", true, AdapterChip::Ch340, 16, random},
        {"cp210x", true, AdapterChip::Cp210x, 16, random},
        {"pl2303", true, AdapterChip::Pl2303, 16, random},
        {"ftdi:0", false, AdapterChip::None, 0, 0},
        {"ftdi:256", false, AdapterChip::None, 0, 0},
        {"ftdi:", false, AdapterChip::None, 0, 0},
        {"ftdi:-1", false, AdapterChip::None, 0, 0},
        {"ftdi:4x", false, AdapterChip::None, 0, 0},
        {"ftdi:16@16", false, AdapterChip::None, 0, 0},
        {"ftdi:16@", false, AdapterChip::None, 0, 0},
        {"ftdi:16@-1", false, AdapterChip::None, 0, 0},
        {"ftdi@3", false, AdapterChip::None, 0, 0},
        {"ch341x", false, AdapterChip::None, 0, 0},
        {"", false, AdapterChip::None, 0, 0},
    };
    for (const Named& c : cases) {
        AdapterSpec spec{AdapterChip::Ch340, 99};
        std::string error;
        EXPECT_EQ(sim::parseAdapterSpec(c.text, spec, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(spec.chip, c.chip) << c.text;
            EXPECT_EQ(spec.latencyMs, c.latencyMs) << c.text;
            EXPECT_EQ(spec.phaseNs, c.phaseNs) << c.text;
        } else {
            EXPECT_NE(error.find(c.text), std::string::npos) << c.text;
            EXPECT_EQ(spec.chip, AdapterChip::Ch340) << c.text;  // unchanged
            EXPECT_EQ(spec.latencyMs, 99u) << c.text;
        }
    }
}

}  // namespace
