#include "app/answer_hold.h"

#include <algorithm>
#include <chrono>

namespace {

std::array<int64_t, kHoldExchangesJudged> sorted(std::array<int64_t, kHoldExchangesJudged> values) {
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace

int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t lineWireNs(size_t count, uint32_t baud) {
    return baud == 0 ? 0 : static_cast<int64_t>(count) * 10'000'000'000LL / baud;
}

void AnswerHoldWatch::requestSent(int64_t ns, size_t count, uint32_t baud) {
    requestWireNs_ = lineWireNs(count, baud);
    requestEndNs_ = ns + requestWireNs_;
    awaitingAnswer_ = true;
}

HoldNews AnswerHoldWatch::answerReceived(int64_t ns, size_t count, uint32_t baud) {
    // Only an answer to a request counts, once: an announcement unasked, or a
    // second frame after the first answer, says nothing about the wait.
    HoldNews news;
    if (!awaitingAnswer_) {
        return news;
    }
    awaitingAnswer_ = false;
    const int64_t answerWireNs = lineWireNs(count, baud);
    const int64_t hold = std::max<int64_t>(0, ns - requestEndNs_ - answerWireNs);
    const int64_t wire = requestWireNs_ + answerWireNs;
    // The connection's first exchanges are the handshake's: the upload's cost is
    // made of the ones after them.
    if (++exchanges_ > kHoldExchangesJudged) {
        finding_.costedHoldNs += hold;
        ++finding_.costedExchanges;
    }
    if (!finding_.judged && wire < kJudgedWireNs) {
        holds_[measured_] = hold;
        wires_[measured_] = wire;
        if (++measured_ == kHoldExchangesJudged) {
            judge();
            news.judged = true;
        }
    }
    if (!costReady_ && finding_.judged && finding_.costedExchanges >= kHoldExchangesCosted) {
        costReady_ = true;
        news.costed = true;
    }
    return news;
}

void AnswerHoldWatch::judge() {
    const std::array<int64_t, kHoldExchangesJudged> holds = sorted(holds_);
    finding_.judged = true;
    finding_.holdNs = holds[holds.size() / 2];
    finding_.wireNs = sorted(wires_)[wires_.size() / 2];
    // The fewest that must be above: all but the quickest few.
    finding_.slow = holds[kHoldExchangesJudged - kSlowExchangesNeeded] > kSlowHoldNs;
}
