// The data-file block transfer: block after block, announce the block, send its
// bytes in chunks, ask the device for the block's check byte and confirm it.
#include <algorithm>

#include "engine/boot_commands.h"
#include "engine/boot_protocol.h"
#include "engine/reply_frame.h"
#include "engine/status_codes.h"

void BootProtocol::beginDataTransfer() {
    // Sizes from which no transfer can be made are refused before anything goes
    // out, rather than divided by or looped on.
    if (blockSize_ == 0 || chunkSize_ == 0 || chunkSize_ > kMaxLongFrameBytes) {
        state_ = kStateIdle;
        listener_.onUploadStatus(kStatusCommunicationError);
        return;
    }
    dataLength_ = static_cast<uint32_t>(image_.payload.size());
    blockIndex_ = 0;
    blockLength_ = 0;
    blockRemaining_ = 0;
    blockOffset_ = 0;
    blockPhase_ = kStartFirstBlock;
    blockCount_ = dataLength_ / blockSize_ + (dataLength_ % blockSize_ != 0 ? 1 : 0);
    stepDataTransfer(nullptr);
}

int BootProtocol::stepDataTransfer(const uint8_t* reply) {
    switch (blockPhase_) {
        case kStartFirstBlock:
            blockLength_ = std::min<uint32_t>(blockSize_, dataLength_);
            blockRemaining_ = blockLength_;
            openBlock();
            return kDataGoOn;
        case kSendChunks:
            sendBlockChunk();
            return kDataGoOn;
        case kAwaitCheckByte:
            return checkBlock(reply);
        case kAwaitConfirm:
            return nextBlock();
        default:
            return kDataGoOn;
    }
}

void BootProtocol::openBlock() {
    listener_.onProgress(blockIndex_ + 1, blockCount_);
    blockPhase_ = kSendChunks;
    state_ = kStateAwaitBlockReply;
    frames_.sendByteU16Frame(kCmdBlockControl, kSubCode, kBlockBegin,
                             static_cast<uint16_t>(blockIndex_));
}

void BootProtocol::sendBlockChunk() {
    state_ = kStateAwaitBlockReply;
    if (blockRemaining_ == 0) {
        blockPhase_ = kAwaitCheckByte;
        frames_.sendSubCodeByte(kCmdBlockControl, kSubCode, kBlockEnd);
        return;
    }
    const uint32_t count = std::min<uint32_t>(chunkSize_, blockRemaining_);
    const size_t start = size_t{blockIndex_} * blockSize_ + blockOffset_;
    frames_.sendLongFrame(kCmdWriteA, kSubCode, count, image_.payload.data() + start);
    blockOffset_ += count;
    blockRemaining_ -= count;
}

int BootProtocol::checkBlock(const uint8_t* reply) {
    // An answer without a check byte cannot vouch for the block.
    if (replyPayloadLength(reply) < 2 || reply[3] != blockCheckByte()) {
        return kDataCheckDiffers;
    }
    blockPhase_ = kAwaitConfirm;
    state_ = kStateAwaitBlockReply;
    frames_.sendSubCode(kCmdConfirm, kSubCode);
    return kDataGoOn;
}

int BootProtocol::nextBlock() {
    ++blockIndex_;
    if (blockIndex_ >= blockCount_) {
        return kDataComplete;
    }
    blockOffset_ = 0;
    blockLength_ = std::min<uint32_t>(dataLength_ - blockIndex_ * blockSize_, blockSize_);
    blockRemaining_ = blockLength_;
    openBlock();
    return kDataGoOn;
}

// The device checks a short last block as if filled up to the block size with
// 0xFF: every missing byte complements the check once.
uint8_t BootProtocol::blockCheckByte() const {
    const uint8_t* block = image_.payload.data() + size_t{blockIndex_} * blockSize_;
    uint8_t check = 0;
    for (uint32_t i = 0; i < blockLength_; ++i) {
        check ^= block[i];
    }
    if ((blockSize_ - blockLength_) % 2 != 0) {
        check = static_cast<uint8_t>(~check);
    }
    return check;
}

int BootProtocol::onBlockReply(const uint8_t* frame) {
    const int result = stepDataTransfer(frame);
    if (result == kDataGoOn) {
        return kResultNothing;
    }
    listener_.onUploadStatus(result == kDataComplete ? kStatusUploadFinished
                                                     : kStatusCommunicationError);
    state_ = kStateIdle;
    // Either way the handset is told the transfer is over.
    frames_.sendSubCodeByte(kCmdSetSpeed, kSubCode, kSpeedLow);
    return kResultNothing;
}
