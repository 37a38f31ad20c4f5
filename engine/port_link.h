#pragma once
// The real serial link: opens the port through the injected opener, runs the
// serial reader thread that forwards received bytes into the command channel,
// writes request frames with a bound, and closes the port without losing what
// was already sent.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/command_channel.h"
#include "engine/frame_trace.h"
#include "engine/serial_link.h"
#include "platform/serial_port.h"

class PortLink final : public iSerialLink {
  public:
    static constexpr int kWriteTimeoutMs = 10000;
    // A reader ends within milliseconds of its stop event; one that does not
    // (a cancelled read the system is slow to give back, seen under Wine on a
    // busy machine) is left to close the port itself, so that a program ends
    // within 3 s of its outcome: 1 s for the reader, at most 2 s for the
    // output to drain.
    static constexpr int kReaderStopWaitMs = 1000;
    static constexpr size_t kReadBufferSize = 128;

    PortLink(std::shared_ptr<CommandChannel> channel, PortOpener opener, FrameTrace trace);
    ~PortLink();

    bool openPort(uint8_t portNumber, uint8_t speedMode) override;
    void startReader() override;
    void setPortSpeed(uint32_t baud) override;
    void writeFrame(const uint8_t* bytes, size_t count) override;
    void closePort() override;
    void pause(int milliseconds) override;

    // What the system said when the last open failed.
    const std::string& lastOpenError() const { return lastOpenError_; }

  private:
    struct Reader;
    static void runReader(std::shared_ptr<Reader> reader);

    std::shared_ptr<CommandChannel> channel_;
    PortOpener opener_;
    FrameTrace trace_;
    std::shared_ptr<SerialPort> port_;
    std::shared_ptr<Reader> reader_;
    std::thread readerThread_;
    std::string lastOpenError_;
};
