#include "engine/dispatcher.h"

#include "engine/channel_message.h"
#include "engine/status_codes.h"

Dispatcher::Dispatcher(iNotificationListener& listener, iSerialLink& link, iProtocol& protocol,
                       PathSlot& sharedPath)
    : listener_(listener), link_(link), protocol_(protocol), sharedPath_(sharedPath) {}

void Dispatcher::dispatch(const uint8_t* message, size_t length) {
    if (length == 0) {
        return;
    }
    const size_t payload = channel::lengthOf(message[0]);
    switch (channel::kindOf(message[0])) {
        case channel::kTick:
            if (portOpen_) {
                applyResult(protocol_.handleTick());
            }
            break;
        case channel::kData:
            // Bytes still queued from a connection that has ended are dropped.
            if (portOpen_ && payload > 0) {
                applyResult(protocol_.handleReceived(message + 1, payload));
            }
            break;
        case channel::kCommand:
            if (payload > 0) {
                onCommand(message, length);
            }
            break;
        case channel::kUnusedKind:
            break;
    }
}

void Dispatcher::onCommand(const uint8_t* message, size_t length) {
    const size_t payload = channel::lengthOf(message[0]);
    const uint8_t code = message[1];
    if (code < channel::kConnect || code > channel::kCommand7) {
        return;
    }
    if (code == channel::kConnect && payload == 4) {
        connect(message[2], message[3], message[4]);
    } else if (code == channel::kDisconnect) {
        disconnect();
    } else if (code == channel::kLoadFile) {
        loadFile();
    } else if (!ready_) {
        listener_.onConnectionStatus(kStatusNotConnectedYet);
    } else {
        protocol_.beginUpload(message, length);
    }
}

void Dispatcher::connect(uint8_t port, uint8_t speedMode, uint8_t dataFile) {
    if (portOpen_) {
        listener_.onConnectionStatus(kStatusAlreadyConnected);
        return;
    }
    listener_.onConnectionStatus(kStatusOpeningPort);
    if (!link_.openPort(port, speedMode)) {
        listener_.onConnectionStatus(kStatusCannotOpenPort);
        return;
    }
    portOpen_ = true;
    link_.startReader();
    listener_.onConnectionStatus(kStatusConnecting);
    link_.pause(kSettleMs);
    applyResult(protocol_.startHandshake(dataFile, speedMode == 2));
}

void Dispatcher::disconnect() {
    if (!portOpen_) {
        listener_.onConnectionStatus(kStatusNotConnectedYet);
        return;
    }
    closePort();
    listener_.onConnectionStatus(kStatusConnectionClosed);
}

void Dispatcher::loadFile() {
    sharedPath_.copyTo(enginePath_);
    protocol_.loadFile(enginePath_);
}

void Dispatcher::applyResult(int result) {
    if (result == kResultReady) {
        ready_ = true;
    } else if (result == kResultDisconnect) {
        closePort();
    }
}

void Dispatcher::closePort() {
    link_.closePort();
    ready_ = false;
    portOpen_ = false;
    protocol_.connectionClosed();
}
