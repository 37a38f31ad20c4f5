#pragma once
// How long the line holds the device's answers back before this computer has
// them, learnt from the exchanges themselves: a USB adapter that keeps received
// bytes until its latency timer runs out adds that time to every exchange, and
// nothing else on the host shows it.
//
// For each exchange: the time from the request's last byte leaving (its frame
// handed to the port, plus its own wire time) to its answer's last byte
// arriving, less the answer's wire time (10 bit times a byte at the line's
// speed). What is left is the device's own turnaround and the line's hold. The
// first kHoldExchangesJudged exchanges of a connection judge the line: it is slow
// when at least kSlowExchangesNeeded of them held their answer more than
// kSlowHoldNs. Consistently, because a busy computer that wakes late adds time to
// some exchanges and never takes any away, and an answer long enough to fill the
// adapter's packet leaves it with little hold (at 9600 baud a 15-byte answer
// outlasts a 16 ms timer); the first exchanges, so that it is told while the
// upload still has most of its way to go. 4 ms is four times what a quick adapter
// holds (FTDI at 1 ms) and a quarter of what a slow one does (16 ms). The hold
// told is the median.
#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kHoldExchangesJudged = 8;
constexpr size_t kSlowExchangesNeeded = 6;
constexpr int64_t kSlowHoldNs = 4'000'000;

struct AnswerHold {
    bool judged = false;  // kHoldExchangesJudged exchanges were measured
    bool slow = false;    // kSlowExchangesNeeded of them held above kSlowHoldNs
    int64_t holdNs = 0;   // the median hold
    int64_t wireNs = 0;   // the median wire time of an exchange: request and answer
};

// Nanoseconds on the line for count bytes at baud; 0 for an unknown speed.
int64_t lineWireNs(size_t count, uint32_t baud);

// The clock the holds are timed on: the steady clock, in nanoseconds (in the
// browser, performance.now underneath).
int64_t steadyNanoseconds();

// Fed by one thread (or under the caller's lock); times on any one clock.
class AnswerHoldWatch {
  public:
    // A new connection: nothing measured yet.
    void reset() { *this = AnswerHoldWatch(); }
    // A request of count bytes was handed to the port at ns.
    void requestSent(int64_t ns, size_t count, uint32_t baud);
    // An answer of count bytes was complete at ns. True once: when this answer
    // completes the judgement.
    bool answerReceived(int64_t ns, size_t count, uint32_t baud);
    const AnswerHold& finding() const { return finding_; }

  private:
    void judge();

    std::array<int64_t, kHoldExchangesJudged> holds_{};
    std::array<int64_t, kHoldExchangesJudged> wires_{};
    size_t measured_ = 0;
    bool awaitingAnswer_ = false;
    int64_t requestEndNs_ = 0;
    int64_t requestWireNs_ = 0;
    AnswerHold finding_;
};
