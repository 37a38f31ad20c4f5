#include "engine/message_assembler.h"

bool MessageAssembler::feed(uint8_t byte) {
    if (!collecting_) {
        // Bytes between messages carry no meaning: only a start bit begins one.
        if ((byte & channel::kStartBit) == 0) {
            return false;
        }
        buffer_[0] = byte;
        received_ = 1;
        // A header announcing no payload still takes one filler byte.
        expected_ = channel::lengthOf(byte) + 1;
        collecting_ = true;
        return false;
    }
    buffer_[received_++] = byte;
    if (received_ < expected_) {
        return false;
    }
    collecting_ = false;
    return true;
}
