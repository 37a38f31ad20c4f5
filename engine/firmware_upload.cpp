// The firmware record upload: the image's record table is played to the
// bootloader one frame at a time, each answer releasing the next frame. Device
// type 1 takes the basic upload; the others take the streamed upload, which sends
// the bulk of the image as long frames.
#include <algorithm>

#include "engine/boot_commands.h"
#include "engine/boot_protocol.h"
#include "engine/channel_message.h"
#include "engine/firmware_check.h"
#include "engine/reply_frame.h"
#include "engine/status_codes.h"

namespace {

uint16_t readU16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

uint32_t readU32(const uint8_t* at) {
    return readU16(at) | static_cast<uint32_t>(readU16(at + 2)) << 16;
}

}  // namespace

void BootProtocol::beginUpload(const uint8_t* message, size_t length) {
    if (length < 2 || channel::lengthOf(message[0]) == 0) {
        return;
    }
    // Commands 6 and 7 are accepted and do nothing.
    if (message[1] != channel::kStartUpload || dataFileFlag_ > 1) {
        return;
    }
    if (dataFileFlag_ == 0 && device_ == nullptr) {
        return;
    }
    // Refused before anything is sent, so the device never sees half an image.
    if (!imageFitsConnection()) {
        listener_.onUploadStatus(kStatusInvalidParameters);
        return;
    }
    if (dataFileFlag_ == 1) {
        beginDataTransfer();
    } else if (device_->procedure == UploadProcedure::Basic) {
        startBasicUpload();
    } else {
        startStreamedUpload();
    }
}

// Judged as the connected device's procedure walks the image: only what it
// sends must fit its frame and lie inside the payload, and it must send something
// (an image with nothing to send would report "Upload finished." with no byte
// written: that is no success to report).
bool BootProtocol::imageFitsConnection() const {
    if (dataFileFlag_ == 1) {
        return image_.outcome == LoadOutcome::Loaded && image_.kind == kKindDataFile &&
               !image_.payload.empty();
    }
    const ProcedureCheck check = checkProcedure(image_, device_->procedure);
    return check.canUpload && (!check.sendsStream || chunkSizeFits());
}

// The stream is cut into chunks of the size the device asked for; each chunk
// must fit one long frame.
bool BootProtocol::chunkSizeFits() const {
    const uint32_t chunkSize = transferParams_[2];
    return chunkSize >= 1 && chunkSize <= kMaxLongFrameBytes;
}

void BootProtocol::startBasicUpload() {
    recordCursor_ = 0;
    stepCounter_ = 0;
    progressValue_ = 0;
    lastReportedProgress_ = 0;
    progressTotal_ = image_.progressTotal / 4;
    // Only an answer finishes the upload, so the first step's result is not
    // acted on (the image check has made sure that the first step sends).
    stepBasicUpload();
}

void BootProtocol::startStreamedUpload() {
    recordCursor_ = 0;
    progressValue_ = 0;
    lastReportedProgress_ = 0;
    chunkCount_ = 0;
    chunksSent_ = 0;
    chunkPosition_ = 0;
    continueStreamedUpload();
}

int BootProtocol::stepBasicUpload() {
    const size_t count = image_.records.size();
    while (recordCursor_ < count) {
        const Record& record = image_.records[recordCursor_++];
        if (record.type == 0 || record.type >= kStreamSizeRecord) {
            // The basic bootloader knows no such record: the upload ends here.
            // What follows is for other procedures and is never sent.
            recordCursor_ = static_cast<uint32_t>(count);
            break;
        }
        if (sendBasicRecord(record)) {
            return kBasicSent;
        }
        // Nothing went out for this record, so no answer will come: go on at once.
    }
    state_ = kStateIdle;
    return kBasicDone;
}

int BootProtocol::stepStreamedUpload() {
    const size_t count = image_.records.size();
    if (recordCursor_ >= count) {
        return kStreamDone;
    }
    const Record& record = image_.records[recordCursor_];
    if (record.type == kStreamRecord) {
        return sendNextStreamChunk(record);
    }
    bool sent = false;
    if (record.type == kStreamSizeRecord) {
        prepareStream(record);
    } else {
        sent = sendSharedRecord(record, kStateAwaitStreamAck, kStateAwaitStreamEcho);
    }
    ++recordCursor_;
    const bool last = recordCursor_ >= count;
    if (sent) {
        return last ? kStreamWaitLast : kStreamWait;
    }
    // Nothing went out, so no answer will come: step again at once, or end here.
    return last ? kStreamDone : kStreamAgain;
}

void BootProtocol::continueBasicUpload() {
    // Called on an answer, so every frame sent so far has been answered (and a
    // SyncRecord's echo matched): the upload is finished once nothing is left.
    if (stepBasicUpload() == kBasicDone) {
        finishUpload(kStatusUploadFinished);
    }
}

void BootProtocol::continueStreamedUpload() {
    int result = kStreamAgain;
    while (result == kStreamAgain) {
        result = stepStreamedUpload();
    }
    if (result == kStreamDone) {
        finishUpload(kStatusUploadFinished);
    }
}

bool BootProtocol::sendBasicRecord(const Record& record) {
    switch (record.type) {
        case kDataRecord:
            return sendDataRecord(record);
        case kStepRecord:
            sendFixedRecord(kCmdWriteStep, record, kStateAwaitBasicAck);
            reportStep();
            return true;
        case kByteRecordC:
            sendFixedRecord(kCmdWriteC, record, kStateAwaitBasicAck);
            return true;
        default:
            return sendSharedRecord(record, kStateAwaitBasicAck, kStateAwaitBasicEcho);
    }
}

// The records both procedures know.
bool BootProtocol::sendSharedRecord(const Record& record, int ackState, int echoState) {
    switch (record.type) {
        case kByteRecordA:
            sendFixedRecord(kCmdWriteA, record, ackState);
            return true;
        case kByteRecordB:
            sendFixedRecord(kCmdWriteB, record, ackState);
            return true;
        case kSyncRecord:
            return sendSyncRecord(record, echoState);
        case kValueRecord:
            return sendValueRecord(record, ackState);
        default:
            return false;
    }
}

void BootProtocol::sendFixedRecord(uint8_t command, const Record& record, int ackState) {
    state_ = ackState;
    frames_.sendSubCodeByte(command, kSubCode, record.param);
}

// The bytes sent are followed in the payload by the bytes the device must
// answer with.
bool BootProtocol::sendSyncRecord(const Record& record, int echoState) {
    const size_t count = record.length;
    const uint8_t* data = payloadAt(record.offset, 2 * count);
    if (count > kMaxDataFrameBytes || data == nullptr) {
        return false;
    }
    std::copy_n(data + count, count, echoStore_);
    echoCount_ = static_cast<uint8_t>(count);
    state_ = echoState;
    frames_.sendDataFrame(kCmdConfirm, kSubCode, count, data);
    return true;
}

bool BootProtocol::sendValueRecord(const Record& record, int ackState) {
    const uint8_t* data = payloadAt(record.offset, record.length);
    if (data == nullptr || (record.length != 2 && record.length != 4)) {
        return false;
    }
    state_ = ackState;
    if (record.length == 2) {
        frames_.sendU16Frame(kCmdWriteValue, kSubCode, readU16(data));
    } else {
        frames_.sendU32Frame(kCmdWriteValue, kSubCode, readU32(data));
    }
    return true;
}

bool BootProtocol::sendDataRecord(const Record& record) {
    const size_t count = record.length;
    const uint8_t* data = payloadAt(record.offset, count);
    if (count > kMaxDataFrameBytes || data == nullptr) {
        return false;
    }
    state_ = kStateAwaitBasicAck;
    frames_.sendDataFrame(kCmdWriteData, kSubCode, count, data);
    return true;
}

// Progress of the basic upload moves on every fourth StepRecord.
void BootProtocol::reportStep() {
    const uint32_t sentBefore = stepCounter_++;
    progressValue_ = (sentBefore + 4) / 4;
    if (progressValue_ != lastReportedProgress_) {
        lastReportedProgress_ = progressValue_;
        listener_.onProgress(progressValue_, progressTotal_);
    }
}

void BootProtocol::prepareStream(const Record& record) {
    const uint64_t chunkSize = transferParams_[2];
    // The record's offset field holds the stream length.
    const uint64_t streamLength = record.offset;
    chunkCount_ =
        chunkSize == 0 ? 0 : static_cast<uint32_t>((streamLength + chunkSize - 1) / chunkSize);
    chunksSent_ = 0;
    chunkPosition_ = 0;
    state_ = kStateAwaitStreamAck;
}

int BootProtocol::sendNextStreamChunk(const Record& record) {
    state_ = kStateAwaitStreamAck;
    if (chunksSent_ == 0) {
        chunkPosition_ = record.offset;
    }
    if (chunksSent_ >= chunkCount_) {
        return kStreamDone;
    }
    const uint32_t chunkSize = transferParams_[2];
    const size_t payloadSize = image_.payload.size();
    const size_t start = std::min<size_t>(chunkPosition_, payloadSize);
    const size_t available = std::min<size_t>(chunkSize, payloadSize - start);
    state_ = kStateAwaitChunkAck;
    // The device always takes a whole chunk. Where the payload ends first, the
    // rest is 0xFF, the value of erased flash, so it writes nothing of substance.
    frames_.sendPaddedLongFrame(kCmdWriteStream, kSubCode, chunkSize, image_.payload.data() + start,
                                available);
    chunkPosition_ += chunkSize;
    ++chunksSent_;
    listener_.onProgress(chunksSent_, chunkCount_);
    // The record stays under the cursor until all of its chunks are out.
    return kStreamWait;
}

bool BootProtocol::echoMatches(const uint8_t* frame) const {
    const size_t count = echoCount_;
    // The echo sits at reply bytes 3..count+2; an answer too short to hold it all
    // differs.
    if (count > 0 && replyPayloadLength(frame) < count + 1) {
        return false;
    }
    return std::equal(echoStore_, echoStore_ + count, frame + 3);
}

const uint8_t* BootProtocol::payloadAt(uint32_t offset, size_t count) const {
    // A record that carries no bytes reads nothing, wherever it points and also
    // when the image has no payload at all.
    static const uint8_t kNoBytes[1] = {0};
    if (count == 0) {
        return kNoBytes;
    }
    const size_t size = image_.payload.size();
    if (offset > size || count > size - offset) {
        return nullptr;
    }
    return image_.payload.data() + offset;
}

int BootProtocol::onBasicAck(const uint8_t*) {
    continueBasicUpload();
    return kResultNothing;
}

int BootProtocol::onBasicEcho(const uint8_t* frame) {
    if (!echoMatches(frame)) {
        finishUpload(kStatusSyncError);
        return kResultNothing;
    }
    // The echo is settled: from here on as after any other answer.
    state_ = kStateAwaitBasicAck;
    continueBasicUpload();
    return kResultNothing;
}

int BootProtocol::onStreamAck(const uint8_t*) {
    continueStreamedUpload();
    return kResultNothing;
}

int BootProtocol::onStreamEcho(const uint8_t* frame) {
    if (!echoMatches(frame)) {
        finishUpload(kStatusSyncError);
        return kResultNothing;
    }
    continueStreamedUpload();
    return kResultNothing;
}

// A chunk is written by the WriteStep that follows its answer.
int BootProtocol::onChunkAck(const uint8_t*) {
    state_ = kStateAwaitStreamAck;
    frames_.sendSubCode(kCmdWriteStep, kSubCode);
    return kResultNothing;
}

void BootProtocol::finishUpload(uint32_t status) {
    state_ = kStateIdle;
    listener_.onUploadStatus(status);
}
