// How long the line holds answers, learnt from the exchanges on a clock of the
// test's own: a connection's first exchanges judge it, six of eight slow make it
// slow, and the median is the hold told.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "app/answer_hold.h"
#include "app/line_observer.h"

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr size_t kRequestBytes = 4;
constexpr size_t kAnswerBytes = 5;

struct HoldCase {
    const char* what;
    uint32_t baud;
    std::vector<int64_t> holds;  // what the line held each answer, in order
    bool judged;
    bool slow;
    int64_t holdNs;  // the median found
};

// Each exchange starts 100 ms after the one before; its answer arrives after
// both frames' wire time and the hold.
AnswerHold watchExchanges(const HoldCase& c) {
    AnswerHoldWatch watch;
    int64_t now = 7'000 * kMs;
    size_t judgements = 0;
    for (const int64_t hold : c.holds) {
        watch.requestSent(now, kRequestBytes, c.baud);
        const int64_t arrival =
            now + lineWireNs(kRequestBytes, c.baud) + lineWireNs(kAnswerBytes, c.baud) + hold;
        judgements += watch.answerReceived(arrival, kAnswerBytes, c.baud).judged ? 1 : 0;
        now += 100 * kMs;
    }
    EXPECT_EQ(judgements, c.judged ? 1u : 0u) << c.what;
    return watch.finding();
}

TEST(AnswerHoldTest, SixOfTheFirstEightExchangesHeldLongMakeASlowLine) {
    const int64_t ms16 = 16 * kMs;
    const int64_t quick = kMs / 2;
    const HoldCase cases[] = {
        {"FTDI at 16 ms, 9600 baud", 9600, std::vector<int64_t>(8, ms16), true, true, ms16},
        {"FTDI at 16 ms, 115200 baud", 115200, std::vector<int64_t>(8, ms16), true, true, ms16},
        {"FTDI at 1 ms", 9600, std::vector<int64_t>(8, kMs), true, false, kMs},
        {"a few slow answers among quick ones",
         9600,
         {ms16, quick, ms16, quick, quick, ms16, quick, quick},
         true,
         false,
         quick},
        {"six slow of eight",
         9600,
         {ms16, quick, ms16, ms16, ms16, ms16, quick, ms16},
         true,
         true,
         ms16},
        {"five slow of eight are not consistent",
         9600,
         {ms16, quick, ms16, ms16, quick, ms16, quick, ms16},
         true,
         false,
         ms16},
        {"a long answer that filled the packet among slow ones",
         9600,
         {ms16, ms16, ms16, ms16, ms16, kMs, ms16, ms16},
         true,
         true,
         ms16},
        {"a quick adapter on a busy computer that woke late five times",
         9600,
         {6 * kMs, kMs, 7 * kMs, 6 * kMs, kMs, 9 * kMs, kMs, 6 * kMs},
         true,
         false,
         6 * kMs},
        {"exactly 3.5 ms is not above it", 9600, std::vector<int64_t>(8, 3 * kMs + kMs / 2), true,
         false, 3 * kMs + kMs / 2},
        {"4 ms is", 9600, std::vector<int64_t>(8, 4 * kMs), true, true, 4 * kMs},
        {"only seven exchanges", 9600, std::vector<int64_t>(7, ms16), false, false, 0},
        {"later exchanges change nothing",
         9600,
         {quick, quick, quick, quick, quick, quick, quick, quick, ms16, ms16, ms16, ms16, ms16},
         true,
         false,
         quick},
        {"answers quicker than their wire time count as no hold", 9600,
         std::vector<int64_t>(8, -kMs), true, false, 0},
    };
    for (const HoldCase& c : cases) {
        const AnswerHold found = watchExchanges(c);
        EXPECT_EQ(found.judged, c.judged) << c.what;
        EXPECT_EQ(found.slow, c.slow) << c.what;
        EXPECT_EQ(found.holdNs, c.holdNs) << c.what;
        if (c.judged) {
            EXPECT_EQ(found.wireNs,
                      lineWireNs(kRequestBytes, c.baud) + lineWireNs(kAnswerBytes, c.baud))
                << c.what;
        }
    }
}

// An answer counts only when it follows a request: an announcement unasked and
// a second frame after the first answer are no exchanges.
TEST(AnswerHoldTest, OnlyTheFirstAnswerAfterARequestCounts) {
    AnswerHoldWatch watch;
    int64_t now = 0;
    EXPECT_FALSE(watch.answerReceived(now + 500 * kMs, kAnswerBytes, 9600).judged);  // unasked
    for (int i = 0; i < 8; ++i) {
        now += 100 * kMs;
        watch.requestSent(now, kRequestBytes, 9600);
        const int64_t answered =
            now + lineWireNs(kRequestBytes, 9600) + lineWireNs(kAnswerBytes, 9600) + kMs;
        watch.answerReceived(answered, kAnswerBytes, 9600);
        // A late second frame would be a 50 ms hold if it counted.
        watch.answerReceived(answered + 50 * kMs, kAnswerBytes, 9600);
    }
    EXPECT_TRUE(watch.finding().judged);
    EXPECT_FALSE(watch.finding().slow);
    EXPECT_EQ(watch.finding().holdNs, kMs);
}

// The line is judged on its first short exchanges, wherever they come: a long
// one between them says nothing of the timer (a 16 ms timer holds a 45 ms
// chunk 3 ms). Every exchange after the connection's first eight is costed as
// it comes, short and long: the cost is what they paid in all, ready once the
// line is judged and kHoldExchangesCosted are in.
TEST(AnswerHoldTest, ShortExchangesJudgeTheLineEveryLaterOneIsCosted) {
    AnswerHoldWatch watch;
    int64_t now = 0;
    const size_t chunk = 512;  // 45 ms on the wire at 115200 baud, with its answer
    const int64_t chunkHold = 3 * kMs;
    const int64_t shortHold = 15 * kMs;
    // A data file: four short exchanges, then blocks of four chunks and three
    // short exchanges.
    std::vector<std::pair<size_t, int64_t>> exchanges(4, {kRequestBytes, shortHold});
    for (int block = 0; block < 4; ++block) {
        for (int i = 0; i < 4; ++i) {
            exchanges.push_back({chunk, chunkHold});
        }
        for (int i = 0; i < 3; ++i) {
            exchanges.push_back({kRequestBytes, shortHold});
        }
    }
    size_t judgedAt = 0;
    size_t costedAt = 0;
    size_t told = 0;
    int64_t paid = 0;
    for (size_t i = 0; i < exchanges.size(); ++i) {
        const auto [requestBytes, hold] = exchanges[i];
        watch.requestSent(now, requestBytes, 115200);
        now += lineWireNs(requestBytes, 115200) + lineWireNs(kAnswerBytes, 115200) + hold;
        const HoldNews news = watch.answerReceived(now, kAnswerBytes, 115200);
        judgedAt = news.judged ? i + 1 : judgedAt;
        costedAt = news.costed ? i + 1 : costedAt;
        told += news.costed ? 1 : 0;
        paid += i >= kHoldExchangesJudged ? hold : 0;
        now += 100 * kMs;
    }
    // The eighth short exchange is the connection's sixteenth, when eight are
    // costed too.
    EXPECT_EQ(judgedAt, 16u);
    EXPECT_EQ(costedAt, 16u);
    EXPECT_EQ(told, 1u);
    const AnswerHold& found = watch.finding();
    EXPECT_TRUE(found.slow);
    EXPECT_EQ(found.holdNs, shortHold);  // no chunk among the judged
    EXPECT_EQ(found.costedExchanges, exchanges.size() - kHoldExchangesJudged);
    EXPECT_EQ(found.costedHoldNs, paid);
    // Exchanges 9 to 32: 12 chunks and 12 short ones.
    EXPECT_EQ(found.meanCostedHoldNs(), (12 * chunkHold + 12 * shortHold) / 24);
}

// Without a quick enough answer to judge by, the line is not told however long
// the exchanges are held.
TEST(AnswerHoldTest, LongExchangesAloneJudgeNothing) {
    AnswerHoldWatch watch;
    int64_t now = 0;
    for (int i = 0; i < 40; ++i) {
        watch.requestSent(now, 512, 115200);
        now += lineWireNs(512, 115200) + lineWireNs(kAnswerBytes, 115200) + 10 * kMs;
        const HoldNews news = watch.answerReceived(now, kAnswerBytes, 115200);
        EXPECT_FALSE(news.judged);
        EXPECT_FALSE(news.costed);
        now += 100 * kMs;
    }
    EXPECT_FALSE(watch.finding().judged);
    EXPECT_EQ(watch.finding().costedExchanges, 32u);
}

struct RecordingSink : iWMUserSender {
    std::vector<uint32_t> codes;
    bool sendUserMessage(uint32_t code, uint32_t) override {
        codes.push_back(code);
        return true;
    }
};

// Reports what opening it asked of the driver, as a Linux FTDI port would.
struct FtdiPort : SerialPort {
    bool setSpeed(uint32_t) override { return true; }
    WriteOutcome write(const uint8_t*, size_t, int) override { return WriteOutcome::Written; }
    ReadOutcome read(uint8_t*, size_t, size_t& got, Event&) override {
        got = 0;
        return ReadOutcome::Stopped;
    }
    void drainAndClose() override {}
    AdapterLatency adapterLatency() const override {
        AdapterLatency latency;
        latency.flagsKnown = true;
        latency.requested = true;
        latency.taken = false;
        latency.adapter = {AdapterChip::Ftdi, 16};
        return latency;
    }
};

// The observer measures the frames it sees on its clock and tells the front end
// once, per connection, when the line is slow; the port it hands out tells the
// adapter's facts as the port underneath does.
TEST(AnswerHoldTest, TheLineObserverTellsASlowLineOncePerConnection) {
    const struct {
        int64_t holdNs;
        bool told;
    } cases[] = {{16 * kMs, true}, {kMs, false}};
    for (const auto& c : cases) {
        RecordingSink sink;
        int64_t now = 0;
        LineObserver observer(
            [](uint8_t, uint32_t) {
                return PortOpenResult{std::make_unique<FtdiPort>(), ""};
            },
            &sink);
        observer.setClock([&now] { return now; });
        observer.setPortName("/dev/ttyUSB0");
        std::unique_ptr<SerialPort> port = observer.opener()(1, 9600).port;
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(port->adapterLatency().flagsKnown);
        const uint8_t request[kRequestBytes] = {0xAA, 0x01, 0x01, 0x00};
        const uint8_t answer[kAnswerBytes] = {0x55, 0x01, 0x04, 0x00, 0x00};
        // Told only once the exchanges after the judged ones have been costed.
        const int exchanges = kHoldExchangesJudged + kHoldExchangesCosted + 4;
        for (int i = 0; i < exchanges; ++i) {
            if (i == kHoldExchangesJudged + kHoldExchangesCosted - 1) {
                EXPECT_TRUE(sink.codes.empty());
            }
            now += 100 * kMs;
            observer.noteFrame(TraceDirection::Sent, request, sizeof request);
            now += lineWireNs(kRequestBytes, 9600) + lineWireNs(kAnswerBytes, 9600) + c.holdNs;
            observer.noteFrame(TraceDirection::Received, answer, sizeof answer);
        }
        const std::vector<uint32_t> slowTold =
            c.told ? std::vector<uint32_t>{kUserMsgSlowLine} : std::vector<uint32_t>{};
        EXPECT_EQ(sink.codes, slowTold) << c.holdNs;
        const ExchangeFacts facts = observer.exchange();
        EXPECT_EQ(facts.answerHold.slow, c.told);
        EXPECT_EQ(facts.answerHold.holdNs, c.holdNs);
        EXPECT_EQ(facts.answerHold.costedExchanges, kHoldExchangesCosted + 4);
        EXPECT_EQ(facts.answerHold.meanCostedHoldNs(), c.holdNs);
        EXPECT_TRUE(facts.adapter.requested);
        EXPECT_EQ(facts.adapter.adapter.latencyTimerMs, 16);

        // A new connection starts over.
        port = observer.opener()(1, 9600).port;
        EXPECT_FALSE(observer.exchange().answerHold.judged);
    }
}

}  // namespace
