/*
 * Plays the device's end of the line: request bytes go in, reply bytes are appended to the
 * caller's vector, and what arrived is logged in content_. feed passes bytes to the reader; a
 * complete frame goes through onFrame to dispatch, which picks a handler from kCommands. Handlers
 * build their answer in the shared reply_ buffer and return a verdict, and emitReply then sends
 * the buffer, altered by the configured faults. Line speed, boot status and the open block persist
 * between frames, so a frame's meaning depends on those before it. A block needs begin, chunks,
 * end and then a bare Confirm.
 */
#include "sim/device_core.h"

#include <algorithm>

namespace sim {

std::vector<uint8_t> defaultGarbage() {
    return {0x00, 0xFF, 0x13, 0x11, 0xAA};
}

// The padding only matters when the number of missing bytes is odd, since pairs of 0xFF cancel.
// For 12 34 in a block of 5, the bytes give 0x26 and three fill bytes turn that into 0xD9. A block
// longer than blockSize gets no padding.
uint8_t blockCheckByte(const uint8_t* bytes, size_t count, size_t blockSize) {
    uint8_t check = 0;
    for (size_t i = 0; i < count; ++i) {
        check ^= bytes[i];
    }
    for (size_t i = count; i < blockSize; ++i) {
        check ^= 0xFF;
    }
    return check;
}

// Columns: code, handler, whether the first parameter must be 1, and whether the command works
// while the application runs. BootControl leaves the third column false because it also takes
// sub-code 0 and checks it itself. WriteB and WriteC share a handler, which tells them apart by
// the frame's command.
const DeviceCore::CommandEntry DeviceCore::kCommands[] = {
    {command::kIdentify, &DeviceCore::onIdentify, false, true},
    {command::kSetSpeed, &DeviceCore::onSetSpeed, true, false},
    {command::kBootControl, &DeviceCore::onBootControl, false, true},
    {command::kGetTransferParams, &DeviceCore::onGetTransferParams, true, false},
    {command::kGetBootInfo, &DeviceCore::onGetBootInfo, true, false},
    {command::kBlockControl, &DeviceCore::onBlockControl, true, false},
    {command::kWriteA, &DeviceCore::onWriteA, true, false},
    {command::kWriteB, &DeviceCore::onByteRecord, true, false},
    {command::kConfirm, &DeviceCore::onConfirm, true, false},
    {command::kWriteValue, &DeviceCore::onWriteValue, true, false},
    {command::kWriteData, &DeviceCore::onWriteData, true, false},
    {command::kWriteStep, &DeviceCore::onWriteStep, true, false},
    {command::kWriteC, &DeviceCore::onByteRecord, true, false},
    {command::kWriteStream, &DeviceCore::onWriteStream, true, false},
};

// The power-up speed is entered as the first device speed here, because setLineBaud adds an entry
// only when the speed changes.
DeviceCore::DeviceCore(const DeviceConfig& config)
    : config_(config), lineBaud_(config.initialBaud), bootStatus_(config.bootStatus) {
    content_.lineBaud = lineBaud_;
    content_.bootStatus = bootStatus_;
    content_.deviceSpeeds.push_back(lineBaud_);
}

// One call may hold part of a frame or several frames. Reader state carries over between calls,
// and replies are appended in the order their frames complete.
void DeviceCore::feed(const uint8_t* bytes, size_t count, uint32_t senderBaud,
                      std::vector<uint8_t>& reply) {
    if (content_.hungUp) {
        return;
    }
    if (content_.hostSpeeds.empty() || content_.hostSpeeds.back() != senderBaud) {
        content_.hostSpeeds.push_back(senderBaud);
    }
    for (size_t i = 0; i < count && !content_.hungUp; ++i) {
        // Checked per byte: a SetSpeed answered earlier in this same batch has moved
        // the device's line away from the bytes that follow it.
        if (senderBaud != lineBaud_) {
            ++content_.garbledBytes;
            // A half-read frame is dropped, so bytes from before and after a speed mismatch can't
            // join into one frame.
            reader_.reset();
            continue;
        }
        switch (reader_.push(bytes[i])) {
            case RequestReader::Outcome::InFrame:
                break;
            case RequestReader::Outcome::Stray:
                ++content_.strayBytes;
                break;
            case RequestReader::Outcome::Overlong:
                // An overlong frame is not listed in frames and does not advance frameCount, so
                // the fault settings that name a frame number skip it.
                ++content_.rejectedFrames;
                break;
            case RequestReader::Outcome::Complete:
                onFrame(senderBaud, reply);
                break;
        }
    }
}

// The order matters: the frame is counted and listed first, so a frame that is lost or causes a
// hang-up still appears in the log. Handling and the reply follow, and a speed change comes last.
void DeviceCore::onFrame(uint32_t baud, std::vector<uint8_t>& out) {
    const size_t length = reader_.bodyLength();
    const uint8_t* body = reader_.body();
    const size_t number = ++content_.frameCount;

    ReceivedFrame received;
    received.form = reader_.form();
    received.baud = baud;
    if (length >= 1) {
        received.command = body[0];
    }
    if (length >= 2) {
        received.hasSubCode = true;
        received.subCode = body[1];
        received.data.assign(body + 2, body + length);
    }
    content_.frames.push_back(std::move(received));

    if (config_.faults.hangUpAtFrame != 0 && number == config_.faults.hangUpAtFrame) {
        content_.hungUp = true;
        return;
    }
    if (config_.faults.lostFrame != 0 && number == config_.faults.lostFrame) {
        return;
    }

    Verdict verdict = Verdict::Reject;
    if (length >= 1) {
        // The params point into the reader's body rather than a copy, so they hold only until the
        // reader is reset or fed again.
        const Frame frame{reader_.form(), body[0], length, body + 1, length - 1};
        verdict = dispatch(frame);
    }
    if (verdict == Verdict::Reject) {
        ++content_.rejectedFrames;
    } else if (verdict == Verdict::Answer) {
        emitReply(out);
    }
    // Applied even when a fault kept the reply from going out: the device has then changed speed
    // although the sender saw no answer. Clearing the value stops later frames from repeating the
    // change.
    if (baudAfterReply_ != 0) {
        setLineBaud(baudAfterReply_);
        baudAfterReply_ = 0;
    }
    content_.bootStatus = bootStatus_;
}

// Passing the sub-code check guarantees at least one parameter, which the handlers marked for it
// rely on when they index params or subtract 1 from paramCount.
DeviceCore::Verdict DeviceCore::dispatch(const Frame& frame) {
    for (const CommandEntry& entry : kCommands) {
        if (entry.code != frame.command) {
            continue;
        }
        if (applicationRunning() && !entry.understoodByApplication) {
            return Verdict::Reject;
        }
        if (entry.needsSubCodeOne && (frame.paramCount == 0 || frame.params[0] != 1)) {
            return Verdict::Reject;
        }
        replyLength_ = 0;
        return (this->*entry.handle)(frame);
    }
    return Verdict::Reject;
}

void DeviceCore::emitReply(std::vector<uint8_t>& out) {
    const DeviceFaults& faults = config_.faults;
    const size_t number = content_.frameCount;
    // The test for 0 is needed here because every frame number is at least 0. The equality tests
    // below need none, since numbering starts at 1.
    if (faults.silentFromFrame != 0 && number >= faults.silentFromFrame) {
        return;
    }
    if (faults.garbageAtFrame == number) {
        out.insert(out.end(), faults.garbage.begin(), faults.garbage.end());
        if (faults.garbageInsteadOfReply) {
            return;
        }
    }
    size_t length = replyLength_;
    if (faults.cutReplyAtFrame == number) {
        // The cut never lengthens an answer: with a limit of 2, a 7-byte reply sends its first 2
        // bytes, and still counts as sent and answered.
        length = std::min(length, faults.cutReplyLength);
    }
    out.insert(out.end(), reply_.begin(), reply_.begin() + length);
    ++content_.repliesSent;
    content_.frames.back().answered = true;
}

// Status 0, no bootloader, counts as running too, so such a device also understands just Identify
// and BootControl.
bool DeviceCore::applicationRunning() const {
    return bootStatus_ == kStatusNoBootloader || bootStatus_ == kStatusApplicationRunning;
}

void DeviceCore::setLineBaud(uint32_t baud) {
    if (baud != lineBaud_) {
        lineBaud_ = baud;
        content_.deviceSpeeds.push_back(baud);
        content_.lineBaud = baud;
    }
}

// Drops all connection state: an open or unconfirmed block can't be continued after a restart. The
// log in content_ and the blockEnds_ count survive. The speed changes at once, as no reply has to
// go out at the old one.
void DeviceCore::restartIntoBootloader() {
    bootStatus_ = config_.statusAfterRestart;
    restartedUnannounced_ = config_.announcesBootloader;
    speedChangedSinceIdentify_ = false;
    blockOpen_ = false;
    blockAwaitsConfirm_ = false;
    // The frame being handled points into this reader, so its params must not be read after this.
    reader_.reset();
    setLineBaud(kLowSpeed);
    ++content_.restarts;
}

// Does nothing unless a restart and then a query came first. It bypasses emitReply, so faults
// don't touch the announcement and no request frame is marked answered. The bytes sent are 55 02
// 0E 04.
void DeviceCore::announceBootloader(std::vector<uint8_t>& reply) {
    if (!announcementPending_) {
        return;
    }
    announcementPending_ = false;
    restartedUnannounced_ = false;
    bootStatus_ = kStatusRestartedBootloader;
    content_.bootStatus = bootStatus_;
    beginReply(command::kBootControl);
    putByte(bootStatus_);
    reply.insert(reply.end(), reply_.begin(), reply_.begin() + replyLength_);
    ++content_.repliesSent;
}

// --- the commands ---

DeviceCore::Verdict DeviceCore::onIdentify(const Frame& frame) {
    if (frame.form != FrameForm::Short || frame.length != 1) {
        return Verdict::Reject;
    }
    // Cleared before the fault is looked at, so an Identify that gets no answer still switches
    // GetBootInfo back to its firmware form.
    speedChangedSinceIdentify_ = false;
    if (config_.faults.neverAnswerIdentify) {
        return Verdict::NoAnswer;
    }
    const uint32_t word = applicationRunning()
                              ? config_.applicationIdentification.value_or(config_.identification)
                              : config_.identification;
    beginReply(command::kIdentify);
    putU32(word);
    return Verdict::Answer;
}

// Choice 1 selects 9600 and 2 selects 115200. The change is only noted here and made by onFrame
// after the reply. Choosing the current speed still sets the flag that selects GetBootInfo's
// data-file form.
DeviceCore::Verdict DeviceCore::onSetSpeed(const Frame& frame) {
    if (frame.form != FrameForm::Short || frame.paramCount != 2) {
        return Verdict::Reject;
    }
    static constexpr uint32_t kSpeeds[] = {0, kLowSpeed, kHighSpeed};
    const uint8_t choice = frame.params[1];
    if (choice == 0 || choice > 2) {
        return Verdict::Reject;
    }
    baudAfterReply_ = kSpeeds[choice];
    speedChangedSinceIdentify_ = true;
    return ack(command::kSetSpeed);
}

DeviceCore::Verdict DeviceCore::onBootControl(const Frame& frame) {
    if (frame.form != FrameForm::Short || frame.paramCount != 3) {
        return Verdict::Reject;
    }
    const uint8_t subCode = frame.params[0];
    const uint8_t* guard = frame.params + 1;
    if (subCode == 1 && guard[0] == kQueryGuard[0] && guard[1] == kQueryGuard[1]) {
        beginReply(command::kBootControl);
        putByte(bootStatus_);
        // Only a query after an announcing restart arms the announcement. This answer still
        // carries the earlier status; announceBootloader raises it later.
        announcementPending_ = restartedUnannounced_;
        return Verdict::Answer;
    }
    // A device without a bootloader has nothing to restart into.
    if (subCode == 0 && guard[0] == kEnterGuard[0] && guard[1] == kEnterGuard[1] &&
        bootStatus_ != kStatusNoBootloader) {
        restartIntoBootloader();
        // The order to restart is carried out silently; the sender learns the outcome by querying
        // again at 9600.
        return Verdict::NoAnswer;
    }
    return Verdict::Reject;
}

DeviceCore::Verdict DeviceCore::onGetTransferParams(const Frame& frame) {
    if (frame.form != FrameForm::Short || frame.paramCount != 1) {
        return Verdict::Reject;
    }
    beginReply(command::kGetTransferParams);
    for (uint32_t value : config_.transferParams) {
        putU32(value);
    }
    return Verdict::Answer;
}

DeviceCore::Verdict DeviceCore::onGetBootInfo(const Frame& frame) {
    if (frame.form != FrameForm::Short || frame.paramCount != 1) {
        return Verdict::Reject;
    }
    beginReply(command::kGetBootInfo);
    if (speedChangedSinceIdentify_) {
        putU16(config_.blockSize);
        putU16(config_.chunkSize);
    } else {
        putByte(config_.reportByte);
        putU32(config_.reportWord);
    }
    return Verdict::Answer;
}

DeviceCore::Verdict DeviceCore::onBlockControl(const Frame& frame) {
    if (frame.form != FrameForm::Short) {
        return Verdict::Reject;
    }
    // Begin: sub-code, 0, block number. End: sub-code, 1.
    if (frame.paramCount == 4 && frame.params[1] == 0) {
        // The number arrives low byte first: 34 12 opens block 0x1234.
        openBlock_ = static_cast<uint16_t>(frame.params[2] | (frame.params[3] << 8));
        blockOpen_ = true;
        blockAwaitsConfirm_ = false;
        // Beginning a block again discards its earlier bytes and its confirmed mark, so a resend
        // starts empty instead of appending.
        content_.blocks[openBlock_] = DataBlock{};
        return ack(command::kBlockControl);
    }
    if (frame.paramCount == 2 && frame.params[1] == 1 && blockOpen_) {
        DataBlock& block = content_.blocks[openBlock_];
        block.checkByte = blockCheckByte(block.bytes.data(), block.bytes.size(), config_.blockSize);
        blockOpen_ = false;
        blockAwaitsConfirm_ = true;
        endedBlock_ = openBlock_;
        beginReply(command::kBlockControl);
        // Counted before the comparison, so the first end is number 1 and a setting of 0 matches
        // none.
        ++blockEnds_;
        const bool wrong =
            config_.faults.wrongCheckByte || blockEnds_ == config_.faults.wrongCheckByteAtBlockEnd;
        // Only the reply is falsified; the stored check byte stays the computed one, so both can
        // be compared.
        putByte(wrong ? static_cast<uint8_t>(block.checkByte ^ 0x01) : block.checkByte);
        return Verdict::Answer;
    }
    return Verdict::Reject;
}

// The frame form decides the meaning: a long WriteA is a chunk of the open block, a short one a
// firmware record with one parameter byte.
DeviceCore::Verdict DeviceCore::onWriteA(const Frame& frame) {
    if (frame.form == FrameForm::Long) {
        return blockChunk(frame);
    }
    return onByteRecord(frame);
}

DeviceCore::Verdict DeviceCore::blockChunk(const Frame& frame) {
    if (!blockOpen_) {
        return Verdict::Reject;
    }
    std::vector<uint8_t>& bytes = content_.blocks[openBlock_].bytes;
    // Skips the sub-code. Chunks are appended in arrival order, and their total is not held to
    // blockSize here.
    bytes.insert(bytes.end(), frame.params + 1, frame.params + frame.paramCount);
    return ack(command::kWriteA);
}

DeviceCore::Verdict DeviceCore::onByteRecord(const Frame& frame) {
    if (frame.form != FrameForm::Short || frame.paramCount != 2) {
        return Verdict::Reject;
    }
    recordData(frame.command, frame.params + 1, 1);
    return ack(frame.command);
}

// Two uses share this code: with only the sub-code it confirms the last ended block, otherwise it
// carries a count and that many bytes to echo. With count 3 there must be 5 parameters: sub-code,
// count and data. A count of 0 is valid and gets an empty echo.
DeviceCore::Verdict DeviceCore::onConfirm(const Frame& frame) {
    if (frame.form != FrameForm::Short) {
        return Verdict::Reject;
    }
    if (frame.paramCount == 1) {
        return confirmBlock();
    }
    const uint8_t count = frame.params[1];
    if (frame.paramCount != 2u + count) {
        return Verdict::Reject;
    }
    const uint8_t* sent = frame.params + 2;
    recordData(command::kConfirm, sent, count);
    beginReply(command::kConfirm);
    for (size_t i = 0; i < count; ++i) {
        uint8_t echo = echoByte(sent[i], i, config_.echoKey);
        if (i == 0 && config_.faults.wrongEcho) {
            echo ^= 0xFF;
        }
        putByte(echo);
    }
    return Verdict::Answer;
}

// Each ended block can be confirmed once. A second Confirm, or one sent after a new block has
// begun, is rejected.
DeviceCore::Verdict DeviceCore::confirmBlock() {
    if (!blockAwaitsConfirm_) {
        return Verdict::Reject;
    }
    content_.blocks[endedBlock_].confirmed = true;
    blockAwaitsConfirm_ = false;
    return ack(command::kConfirm);
}

DeviceCore::Verdict DeviceCore::onWriteValue(const Frame& frame) {
    if (frame.form != FrameForm::Short || (frame.paramCount != 3 && frame.paramCount != 5)) {
        return Verdict::Reject;
    }
    const uint8_t* bytes = frame.params + 1;
    const uint8_t width = static_cast<uint8_t>(frame.paramCount - 1);
    uint32_t value = 0;
    // Starts at the last byte because the value arrives low byte first: 34 12 becomes 0x12, then
    // 0x1234. The record below keeps the bytes in line order.
    for (size_t i = width; i > 0; --i) {
        value = (value << 8) | bytes[i - 1];
    }
    content_.values.push_back(ReceivedValue{width, value});
    recordData(command::kWriteValue, bytes, width);
    return ack(command::kWriteValue);
}

DeviceCore::Verdict DeviceCore::onWriteData(const Frame& frame) {
    if (frame.form != FrameForm::Short || frame.paramCount < 2) {
        return Verdict::Reject;
    }
    const uint8_t count = frame.params[1];
    // The count byte must match the data exactly; a frame with missing or extra bytes is rejected
    // before anything is recorded.
    if (frame.paramCount != 2u + count) {
        return Verdict::Reject;
    }
    recordData(command::kWriteData, frame.params + 2, count);
    return ack(command::kWriteData);
}

// Without a parameter byte this is a stream step, which is counted but leaves no record; with one
// it is a firmware record.
DeviceCore::Verdict DeviceCore::onWriteStep(const Frame& frame) {
    if (frame.form == FrameForm::Short && frame.paramCount == 1) {
        ++content_.streamSteps;
        return ack(command::kWriteStep);
    }
    return onByteRecord(frame);
}

DeviceCore::Verdict DeviceCore::onWriteStream(const Frame& frame) {
    if (frame.form != FrameForm::Long) {
        return Verdict::Reject;
    }
    // At least the sub-code is present, so this can't wrap below zero. A chunk without data is
    // acknowledged and listed with size 0.
    const size_t count = frame.paramCount - 1;
    content_.stream.insert(content_.stream.end(), frame.params + 1, frame.params + 1 + count);
    content_.streamChunkSizes.push_back(count);
    return ack(command::kWriteStream);
}

void DeviceCore::recordData(uint8_t code, const uint8_t* data, size_t count) {
    content_.records.push_back(ReceivedRecord{code, std::vector<uint8_t>(data, data + count)});
}

// --- replies: 55, the number of bytes that follow, the command answered, data ---

void DeviceCore::beginReply(uint8_t code) {
    reply_[0] = kReplyStart;
    // The length byte starts at 1 for the command and grows with each putByte, so it is right
    // whenever the handler stops. Identify with 0x00020001 gives 55 05 01 01 00 02 00.
    reply_[1] = 1;
    reply_[2] = code;
    replyLength_ = 3;
}

void DeviceCore::putByte(uint8_t value) {
    reply_[replyLength_++] = value;
    ++reply_[1];
}

void DeviceCore::putU16(uint16_t value) {
    putByte(static_cast<uint8_t>(value));
    putByte(static_cast<uint8_t>(value >> 8));
}

void DeviceCore::putU32(uint32_t value) {
    putU16(static_cast<uint16_t>(value));
    putU16(static_cast<uint16_t>(value >> 16));
}

// The bare acknowledgement is three bytes: WriteA is answered with 55 01 16.
DeviceCore::Verdict DeviceCore::ack(uint8_t code) {
    beginReply(code);
    return Verdict::Answer;
}

}  // namespace sim
