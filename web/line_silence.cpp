/*
 * Remembers the command and speed of the latest frame sent and counts quiet ticks until an answer
 * comes. Each call to sent restarts the count, heard stops it, and tick reports the moment the
 * limit is reached. hint turns the remembered values into a sentence for the user.
 */
#include "web/line_silence.h"

#include <cstdio>

#include "engine/boot_commands.h"
#include "engine/request_frames.h"

namespace {

const char* commandName(uint8_t command) {
    switch (command) {
        case kCmdIdentify:
            return "Identify";
        case kCmdSetSpeed:
            return "SetSpeed";
        case kCmdBootControl:
            return "BootControl";
        case kCmdGetTransferParams:
            return "GetTransferParams";
        case kCmdGetBootInfo:
            return "GetBootInfo";
        case kCmdBlockControl:
            return "BlockControl";
        case kCmdWriteA:
            return "WriteA";
        case kCmdWriteB:
            return "WriteB";
        case kCmdConfirm:
            return "Confirm";
        case kCmdWriteValue:
            return "WriteValue";
        case kCmdWriteData:
            return "WriteData";
        case kCmdWriteStep:
            return "WriteStep";
        case kCmdWriteC:
            return "WriteC";
        case kCmdWriteStream:
            return "WriteStream";
        default:
            return "a request";
    }
}

}  // namespace

void LineSilence::sent(const uint8_t* frame, size_t count, uint32_t baud) {
    // The command follows the start byte and the length (one byte short, two long).
    const size_t commandAt = count > 0 && frame[0] == kLongFrameStart ? 3 : 2;
    // A frame too short to hold a command byte is recorded as 0 instead of being read past its
    // end.
    lastCommand_ = count > commandAt ? frame[commandAt] : 0;
    lastBaud_ = baud;
    awaiting_ = true;
    quietTicks_ = 0;
}

void LineSilence::heard() {
    awaiting_ = false;
    quietTicks_ = 0;
}

bool LineSilence::tick() {
    // The count stops one past the limit, so the hint is signalled once per sent frame: the 50th
    // tick returns true, the 51st false, and later ones leave the count at 51.
    if (!awaiting_ || quietTicks_ > kHintTicks) {
        return false;
    }
    ++quietTicks_;
    return quietTicks_ == kHintTicks;
}

std::string LineSilence::hint() const {
    char text[320];
    // With 50 ticks at five per second this prints 10 s.
    std::snprintf(text, sizeof text,
                  "The device has not answered for %d s: the last frame sent was %s (command "
                  "0x%02X) at %u baud. Check the cable and the device's display; Disconnect "
                  "ends the connection.",
                  kHintTicks / 5, commandName(lastCommand_), lastCommand_,
                  static_cast<unsigned>(lastBaud_));
    return text;
}
