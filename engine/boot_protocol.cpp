#include "engine/boot_protocol.h"

#include <utility>

#include "engine/status_codes.h"

BootProtocol::BootProtocol(iNotificationListener& listener, iSerialLink& link, FrameTrace trace)
    : listener_(listener), link_(link), frames_(link), trace_(std::move(trace)) {}

// A load replaces the records and payload that a running upload is playing, so
// that upload cannot go on: it ends here instead of sending parts of two files.
// The device's answer to the frame still out then arrives in the idle state.
void BootProtocol::loadFile(const WideChar* path) {
    const bool abandoned = uploadRunning();
    loadUploadFile(path, image_);
    if (abandoned) {
        finishUpload(kStatusInvalidParameters);
    }
}

// An upload cut off by a closed port ends without a status of its own: the user
// has just been told the connection closed, and a later load must not report the
// end of an upload that no longer runs.
void BootProtocol::connectionClosed() {
    if (uploadRunning()) {
        state_ = kStateIdle;
    }
}

bool BootProtocol::uploadRunning() const {
    return (state_ >= kStateAwaitBasicAck && state_ <= kStateAwaitChunkAck) ||
           state_ == kStateAwaitBlockReply;
}

void BootProtocol::replaceImage(LoadedImage image) {
    const bool abandoned = uploadRunning();
    image_ = std::move(image);
    if (abandoned) {
        finishUpload(kStatusInvalidParameters);
    }
}

int BootProtocol::handleReceived(const uint8_t* bytes, size_t count) {
    int result = kResultNothing;
    for (size_t i = 0; i < count; ++i) {
        if (!assembler_.push(bytes[i])) {
            continue;
        }
        if (trace_) {
            trace_(TraceDirection::Received, assembler_.frame(), assembler_.frameSize());
        }
        // The handler may send the next request before the next byte is looked at.
        const int handled = handleReply(assembler_.frame());
        if (handled == kResultDisconnect) {
            // The connection is over: bytes behind the frame that ended it must not
            // hide that from the dispatcher, which closes the port.
            return kResultDisconnect;
        }
        // A completed handshake stays completed even when a later frame of the same
        // message changes nothing.
        if (handled == kResultReady) {
            result = kResultReady;
        }
    }
    return result;
}

int BootProtocol::handleReply(const uint8_t* frame) {
    switch (state_) {
        case kStateAwaitIdentity:
            return onIdentity(frame);
        case kStateAwaitBootQuery:
            return onBootQuery(frame);
        case kStateAwaitBootRequery:
            return onBootRequery(frame);
        case kStateAwaitDeviceId:
            return onDeviceId(frame);
        case kStateAwaitBootInfo:
            return onBootInfoReply(frame);
        case kStateAwaitSpeedAck:
            return onSpeedAck(frame);
        case kStateAwaitTransferParams:
            return onTransferParams(frame);
        case kStateAwaitBasicAck:
            return onBasicAck(frame);
        case kStateAwaitBasicEcho:
            return onBasicEcho(frame);
        case kStateAwaitStreamAck:
            return onStreamAck(frame);
        case kStateAwaitStreamEcho:
            return onStreamEcho(frame);
        case kStateAwaitChunkAck:
            return onChunkAck(frame);
        case kStateAwaitDataIdentity:
            return onDataIdentity(frame);
        case kStateAwaitDataSpeedAck:
            return onDataSpeedAck(frame);
        case kStateAwaitBlockParams:
            return onBlockParams(frame);
        case kStateAwaitBlockReply:
            return onBlockReply(frame);
        default:
            // Initial, idle, countdown and the states left at once: nothing is awaited.
            return kResultNothing;
    }
}
