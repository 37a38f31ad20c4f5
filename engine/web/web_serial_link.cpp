#include "engine/web/web_serial_link.h"

bool WebSerialLink::openPort(uint8_t /*portNumber*/, uint8_t speedMode) {
    // The page opens the port the user chose; the engine's port number has no
    // meaning in the browser.
    const uint32_t baud = speedMode == 2 ? 115200 : 9600;
    lastOpen_ = host_.openPort(baud);
    open_ = lastOpen_.failure == PortOpenFailure::None;
    baud_ = baud;
    lost_ = false;
    return open_;
}

void WebSerialLink::setPortSpeed(uint32_t baud) {
    if (open_ && !lost_) {
        host_.setSpeed(baud);
        baud_ = baud;
    }
}

void WebSerialLink::writeFrame(const uint8_t* bytes, size_t count) {
    if (!open_ || lost_) {
        return;
    }
    if (trace_) {
        trace_(TraceDirection::Sent, bytes, count);
    }
    // As with a native port, a frame that did not leave simply goes unanswered.
    host_.write(bytes, count);
}

void WebSerialLink::closePort() {
    if (open_) {
        host_.close();
    }
    open_ = false;
    lost_ = false;
}

void WebSerialLink::pause(int milliseconds) {
    host_.sleep(milliseconds);
}

void WebSerialLink::markLost() {
    if (open_) {
        lost_ = true;
    }
}
