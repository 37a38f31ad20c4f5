#pragma once
// How long the line holds the device's answers back before this computer has
// them, learnt from the exchanges themselves: a USB adapter that keeps received
// bytes until its latency timer runs out adds that time to the exchanges, and
// nothing else on the host shows it.
//
// For each exchange: the time from the request's last byte leaving (its frame
// handed to the port, plus its own wire time) to its answer's last byte
// arriving, less the answer's wire time (10 bit times a byte at the line's
// speed). What is left is the device's own turnaround and the line's hold.
//
// An FTDI chip's timer runs freely: it runs out every period (1 to 255 ms)
// after the chip's last packet, so an answer waits only for the rest of the
// current period. In a request/answer loop an exchange whose own time is X takes
// the next whole number of periods, and is held that less X: anything from
// nothing to a whole period, by how X falls against the period. So no one
// exchange tells the cost of another, and a short exchange shows the timer best.
//
// The verdict: the first kHoldExchangesJudged short exchanges of a connection
// (request and answer less than kJudgedWireNs on the line: the handshake's, and
// the short ones between a data file's long chunks) judge the line: it is slow
// when at least kSlowExchangesNeeded of them held their answer more than
// kSlowHoldNs. Short ones, because a 16 ms timer holds any exchange shorter than
// 12 ms the rest of its period, 4 ms or more, where a longer one tells nothing;
// consistently, because a busy computer that wakes late adds time to some
// exchanges and never takes any away; and the first ones, so that it is told
// while the upload still has most of its way to go. 3.5 ms is about three times
// what a quick adapter holds (a 1 ms timer, the host's waking included: 1.2 ms
// at most here), and more than a 4 ms timer holds any exchange longer than half
// a millisecond, which every exchange is (a short one at 115200 baud is 0.7 ms
// on the wire alone). A 16 ms timer holds less only an exchange that ends in the
// last 3.5 ms of a period: of the handshake's first eight at 9600 baud, the
// order to change speed does; the others are held 5 to 16 ms.
// - 16 ms: told.
// - 8 ms: told: its holds run up to 8 ms (5 to 8 ms for the handshake), and a
//   basic upload at 9600 baud pays as much as at 16 ms (each exchange of about
//   8.4 ms takes two periods, 16 ms, either way).
// - 4 ms: not told: a hold is less than the period less the exchange's own time,
//   3.3 ms at most for a short exchange at 115200 baud, and at 9600 baud one is
//   held more than 3.5 ms only if it ends in a period's first half millisecond.
//   The upload pays that on each exchange: about a third more time for a basic
//   upload at 9600 baud, about a tenth at 115200.
// - 2 and 1 ms: never told, every hold is less than the period.
// The hold told is the median of the judged ones.
//
// The cost: every exchange after the connection's first kHoldExchangesJudged
// is costed as it comes, short and long ones as the upload makes them (a data
// file's long chunks, held a few ms, among short answers held nearly a period);
// their mean hold is what each exchange of the upload pays. A slow line is told
// once kHoldExchangesCosted of them are in, with that cost.
#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kHoldExchangesJudged = 8;
constexpr size_t kSlowExchangesNeeded = 6;
constexpr int64_t kSlowHoldNs = 3'500'000;
constexpr int64_t kJudgedWireNs = 12'000'000;
constexpr size_t kHoldExchangesCosted = 8;

struct AnswerHold {
    bool judged = false;  // kHoldExchangesJudged short exchanges were measured
    bool slow = false;    // kSlowExchangesNeeded of them held above kSlowHoldNs
    int64_t holdNs = 0;   // the median hold
    int64_t wireNs = 0;   // the median wire time of an exchange: request and answer
    // The exchanges after the connection's first kHoldExchangesJudged, as they
    // came, and the holds they paid in all: what the upload pays, short and long
    // exchanges alike.
    size_t costedExchanges = 0;
    int64_t costedHoldNs = 0;
    // Their mean hold; 0 before any.
    int64_t meanCostedHoldNs() const {
        return costedExchanges == 0 ? 0 : costedHoldNs / static_cast<int64_t>(costedExchanges);
    }
};

// What one answer completed.
struct HoldNews {
    bool judged = false;  // the judgement of the line: once
    // The line judged and kHoldExchangesCosted exchanges costed: once. A slow
    // line is told from here, when its cost is the upload's own.
    bool costed = false;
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
    // An answer of count bytes was complete at ns.
    HoldNews answerReceived(int64_t ns, size_t count, uint32_t baud);
    const AnswerHold& finding() const { return finding_; }

  private:
    void judge();

    std::array<int64_t, kHoldExchangesJudged> holds_{};
    std::array<int64_t, kHoldExchangesJudged> wires_{};
    size_t measured_ = 0;   // judged so far
    size_t exchanges_ = 0;  // answered so far
    bool costReady_ = false;
    bool awaitingAnswer_ = false;
    int64_t requestEndNs_ = 0;
    int64_t requestWireNs_ = 0;
    AnswerHold finding_;
};
