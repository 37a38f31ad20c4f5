/*
 * Cuts a byte stream into frames: push() hunts for a start byte, gathers the length, then stores
 * or merely counts that many bytes. Phase, length and count persist between calls, so a frame may
 * arrive in pieces. Read a completed frame before pushing more, since the next one overwrites it.
 */
#include "sim/request_reader.h"

namespace sim {

RequestReader::Outcome RequestReader::push(uint8_t byte) {
    switch (phase_) {
        case Phase::Hunt:
            if (byte == kShortFrameStart) {
                form_ = FrameForm::Short;
                phase_ = Phase::ShortLength;
                return Outcome::InFrame;
            }
            if (byte == kLongFrameStart) {
                form_ = FrameForm::Long;
                phase_ = Phase::LongLengthLow;
                return Outcome::InFrame;
            }
            return Outcome::Stray;
        case Phase::ShortLength:
            expected_ = byte;
            return startBody();
        case Phase::LongLengthLow:
            expected_ = byte;
            phase_ = Phase::LongLengthHigh;
            return Outcome::InFrame;
        case Phase::LongLengthHigh:
            // Low byte first: 0x2C then 0x01 gives 44 + 256 = 300.
            expected_ |= static_cast<size_t>(byte) << 8;
            return startBody();
        case Phase::Body:
            // startBody() lets only lengths from 1 to kMaxFrameBody in here, which keeps the index
            // inside body_.
            body_[received_++] = byte;
            if (received_ < expected_) {
                return Outcome::InFrame;
            }
            phase_ = Phase::Hunt;
            return Outcome::Complete;
        case Phase::Skip:
            if (++received_ < expected_) {
                return Outcome::InFrame;
            }
            phase_ = Phase::Hunt;
            return Outcome::Overlong;
    }
    return Outcome::Stray;
}

RequestReader::Outcome RequestReader::startBody() {
    received_ = 0;
    // With no body to come, waiting would swallow the next frame's start byte as data.
    if (expected_ == 0) {
        phase_ = Phase::Hunt;
        return Outcome::Complete;
    }
    // A frame that does not fit is still counted out by its length, so that its
    // data is not mistaken for the start of further frames.
    phase_ = expected_ <= kMaxFrameBody ? Phase::Body : Phase::Skip;
    return Outcome::InFrame;
}

void RequestReader::reset() {
    phase_ = Phase::Hunt;
    // Makes bodyLength() zero; body_ keeps its old bytes.
    expected_ = 0;
    received_ = 0;
}

}  // namespace sim
