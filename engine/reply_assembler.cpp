#include "engine/reply_assembler.h"

bool ReplyAssembler::push(uint8_t byte) {
    switch (phase_) {
        case ReplyPhase::HuntStart:
            // Anything before a start byte is noise on the line.
            if (byte == kReplyStart) {
                frame_[0] = byte;
                stored_ = 1;
                phase_ = ReplyPhase::AwaitLength;
            }
            return false;
        case ReplyPhase::AwaitLength:
            frame_[1] = byte;
            stored_ = 2;
            expected_ = byte;
            received_ = 0;
            if (expected_ == 0) {
                phase_ = ReplyPhase::HuntStart;
                return true;
            }
            phase_ = ReplyPhase::CollectPayload;
            return false;
        case ReplyPhase::CollectPayload:
            return storeByte(byte);
    }
    return false;
}

bool ReplyAssembler::storeByte(uint8_t byte) {
    ++received_;
    // N is at most 255, so the frame always fits; the test only guards the buffer.
    if (stored_ < kMaxReplyFrame) {
        frame_[stored_++] = byte;
    }
    if (received_ < expected_) {
        return false;
    }
    phase_ = ReplyPhase::HuntStart;
    return true;
}

void ReplyAssembler::reset() {
    phase_ = ReplyPhase::HuntStart;
    stored_ = 0;
    expected_ = 0;
    received_ = 0;
}
