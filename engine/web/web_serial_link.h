#pragma once
// The engine's serial link in the browser: the port is the page's, reached through
// iWebHost; received bytes come back to the drive from the page's reader loop, so
// there is no reader here.
#include <cstdint>

#include "engine/frame_trace.h"
#include "engine/serial_link.h"
#include "platform/web/web_host.h"

class WebSerialLink : public iSerialLink {
  public:
    WebSerialLink(iWebHost& host, FrameTrace trace) : host_(host), trace_(std::move(trace)) {}

    bool openPort(uint8_t portNumber, uint8_t speedMode) override;
    void startReader() override {}
    void setPortSpeed(uint32_t baud) override;
    void writeFrame(const uint8_t* bytes, size_t count) override;
    void closePort() override;
    void pause(int milliseconds) override;

    // The page reports the port gone (unplugged, failed read): nothing more is
    // written to it until the engine closes it.
    void markLost();
    bool open() const { return open_; }
    bool lost() const { return lost_; }
    // The line speed the port is at (0 while closed).
    uint32_t baud() const { return open_ ? baud_ : 0; }
    // Why the last open failed.
    const WebPortOpen& lastOpen() const { return lastOpen_; }

  private:
    iWebHost& host_;
    FrameTrace trace_;
    bool open_ = false;
    bool lost_ = false;
    uint32_t baud_ = 0;
    WebPortOpen lastOpen_;
};
