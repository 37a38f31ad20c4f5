#include <gtest/gtest.h>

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

TEST(AdapterModelTest, HandsAnswersOverAsTheChipHoldsThem) {
    const AdapterSpec ftdi16{AdapterChip::Ftdi, 16};
    const AdapterSpec ftdi1{AdapterChip::Ftdi, 1};
    const AdapterSpec ch340{AdapterChip::Ch340, 16};
    const AdapterSpec none{AdapterChip::None, 16};
    const int64_t p = kAt115200;
    const std::vector<HeldCase> cases = {
        // FTDI at 16 ms: a short answer waits out the timer, a full packet goes at once.
        {"ftdi:16, 1 byte", ftdi16, p, 1, {{16 * kMs, 1}}},
        {"ftdi:16, 5 bytes", ftdi16, p, 5, {{16 * kMs, 5}}},
        {"ftdi:16, 62 bytes", ftdi16, p, 62, {{61 * p, 62}}},
        {"ftdi:16, 63 bytes", ftdi16, p, 63, {{61 * p, 62}, {62 * p + 16 * kMs, 1}}},
        {"ftdi:16, 200 bytes",
         ftdi16,
         p,
         200,
         {{61 * p, 62}, {123 * p, 62}, {185 * p, 62}, {186 * p + 16 * kMs, 14}}},
        {"ftdi:16, 200 bytes at once", ftdi16, 0, 200, {{0, 62}, {0, 62}, {0, 62}, {16 * kMs, 14}}},
        // FTDI at 1 ms: 12 bytes of 115200 come within a millisecond.
        {"ftdi:1, 1 byte", ftdi1, p, 1, {{1 * kMs, 1}}},
        {"ftdi:1, 5 bytes", ftdi1, p, 5, {{1 * kMs, 5}}},
        {"ftdi:1, 63 bytes",
         ftdi1,
         p,
         63,
         {{1 * kMs, 12},
          {12 * p + kMs, 12},
          {24 * p + kMs, 12},
          {36 * p + kMs, 12},
          {48 * p + kMs, 12},
          {60 * p + kMs, 3}}},
        // At 9600 a byte takes longer than the timer: each goes alone.
        {"ftdi:1 at 9600, 3 bytes",
         ftdi1,
         kAt9600,
         3,
         {{kMs, 1}, {kAt9600 + kMs, 1}, {2 * kAt9600 + kMs, 1}}},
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
        // No adapter: every byte as it comes off the line.
        {"none, 3 bytes", none, p, 3, {{0, 1}, {p, 1}, {2 * p, 1}}},
    };
    const int64_t start = 5'000 * kMs;  // the device's clock is not at 0
    for (const HeldCase& c : cases) {
        const std::vector<AdapterDelivery> got = deliveries(c, start);
        ASSERT_EQ(got.size(), c.expected.size()) << c.label;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].ns - start, c.expected[i].ns) << c.label << ", packet " << i;
            EXPECT_EQ(got[i].bytes, c.expected[i].bytes) << c.label << ", packet " << i;
        }
    }
}

TEST(AdapterModelTest, TheTimerRunsFromTheFirstByteHeldNotTheLast) {
    sim::AdapterModel model(AdapterSpec{AdapterChip::Ftdi, 16});
    EXPECT_EQ(model.releaseAt(), sim::kNever);
    EXPECT_EQ(model.receive(100), 0u);
    EXPECT_EQ(model.receive(10 * kMs), 0u);
    EXPECT_EQ(model.releaseAt(), 100 + 16 * kMs);
    EXPECT_EQ(model.release(), 2u);
    EXPECT_EQ(model.releaseAt(), sim::kNever);
}

TEST(AdapterModelTest, ReadsTheAdapterAsTheCommandLineNamesIt) {
    struct Named {
        const char* text;
        bool ok;
        AdapterChip chip;
        uint32_t latencyMs;
    };
    const Named cases[] = {
        {"none", true, AdapterChip::None, 16},     {"ftdi", true, AdapterChip::Ftdi, 16},
        {"ftdi:1", true, AdapterChip::Ftdi, 1},    {"ftdi:255", true, AdapterChip::Ftdi, 255},
        {"ch340", true, AdapterChip::Ch340, 16},   {"ftdi:0", false, AdapterChip::None, 0},
        {"ftdi:256", false, AdapterChip::None, 0}, {"ftdi:", false, AdapterChip::None, 0},
        {"ftdi:-1", false, AdapterChip::None, 0},  {"ftdi:4x", false, AdapterChip::None, 0},
        {"pl2303", false, AdapterChip::None, 0},   {"", false, AdapterChip::None, 0},
    };
    for (const Named& c : cases) {
        AdapterSpec spec{AdapterChip::Ch340, 99};
        std::string error;
        EXPECT_EQ(sim::parseAdapterSpec(c.text, spec, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(spec.chip, c.chip) << c.text;
            EXPECT_EQ(spec.latencyMs, c.latencyMs) << c.text;
        } else {
            EXPECT_NE(error.find(c.text), std::string::npos) << c.text;
            EXPECT_EQ(spec.chip, AdapterChip::Ch340) << c.text;  // unchanged
            EXPECT_EQ(spec.latencyMs, 99u) << c.text;
        }
    }
}

}  // namespace
