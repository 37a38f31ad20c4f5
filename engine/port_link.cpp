#include "engine/port_link.h"

#include <chrono>

// What the reader thread shares with the engine. It is shared so that a reader
// that does not end in time can be left running safely: it keeps the port, its
// stop event and the channel alive, and closes the port itself when it ends.
struct PortLink::Reader {
    std::shared_ptr<SerialPort> port;
    std::shared_ptr<CommandChannel> channel;
    Event stop{Event::Mode::ManualReset};
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool abandoned = false;
};

PortLink::PortLink(std::shared_ptr<CommandChannel> channel, PortOpener opener, FrameTrace trace)
    : channel_(std::move(channel)), opener_(std::move(opener)), trace_(std::move(trace)) {}

PortLink::~PortLink() {
    closePort();
}

bool PortLink::openPort(uint8_t portNumber, uint8_t speedMode) {
    const uint32_t baud = speedMode == 2 ? 115200 : 9600;
    PortOpenResult opened =
        opener_ ? opener_(portNumber, baud) : PortOpenResult{nullptr, "no port opener"};
    if (!opened.port) {
        lastOpenError_ = opened.error;
        return false;
    }
    lastOpenError_.clear();
    port_ = std::move(opened.port);
    return true;
}

void PortLink::startReader() {
    if (!port_ || reader_) {
        return;
    }
    reader_ = std::make_shared<Reader>();
    reader_->port = port_;
    reader_->channel = channel_;
    readerThread_ = std::thread(runReader, reader_);
}

void PortLink::runReader(std::shared_ptr<Reader> reader) {
    uint8_t buffer[kReadBufferSize];
    for (;;) {
        size_t got = 0;
        SerialPort::ReadOutcome outcome =
            reader->port->read(buffer, sizeof buffer, got, reader->stop);
        if (outcome == SerialPort::ReadOutcome::Data) {
            reader->channel->forwardReceived(buffer, got);
            continue;
        }
        if (outcome == SerialPort::ReadOutcome::Failed) {
            // A port that failed (unplugged, hung up) delivers nothing more. Stop
            // receiving, without spinning, until the engine closes the port; the
            // protocol sees no replies and the user can disconnect.
            reader->stop.wait(-1);
        }
        break;
    }
    std::lock_guard<std::mutex> guard(reader->lock);
    reader->done = true;
    if (reader->abandoned) {
        reader->port->drainAndClose();
    }
    reader->ended.notify_all();
}

void PortLink::setPortSpeed(uint32_t baud) {
    if (port_) {
        port_->setSpeed(baud);
    }
}

void PortLink::writeFrame(const uint8_t* bytes, size_t count) {
    if (!port_) {
        return;
    }
    if (trace_) {
        trace_(TraceDirection::Sent, bytes, count);
    }
    // The outcome is not the sender's concern: a frame that did not leave simply
    // goes unanswered, and the protocol waits for the answer in its own way.
    port_->write(bytes, count, kWriteTimeoutMs);
}

void PortLink::closePort() {
    bool readerEnded = true;
    if (reader_) {
        reader_->stop.set();
        std::unique_lock<std::mutex> lock(reader_->lock);
        readerEnded = reader_->ended.wait_for(lock, std::chrono::milliseconds(kReaderStopWaitMs),
                                              [this] { return reader_->done; });
        if (!readerEnded) {
            // The reader still uses the port: leave the closing to it.
            reader_->abandoned = true;
        }
        lock.unlock();
        if (readerEnded) {
            readerThread_.join();
        } else {
            readerThread_.detach();
        }
        reader_.reset();
    }
    if (port_ && readerEnded) {
        port_->drainAndClose();
    }
    port_.reset();
}

void PortLink::pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
