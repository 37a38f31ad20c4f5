#pragma once
// The command line's port opener and frame observer: it opens the device the user
// named, keeps why an open failed, wraps the port it returns so that speed changes
// and the close are seen, and counts the frames either way. The engine thread (and
// a reader thread that closes a port late) write; the main thread reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/contracts.h"
#include "cli/line_facts.h"
#include "engine/frame_trace.h"
#include "platform/serial_port.h"

// Posted to the main thread's queue when the port closes, beside the relay's
// own message codes.
constexpr uint32_t kUserMsgPortClosed = 0x100;
// Posted when the device answers after a speed order: it listens at the new speed.
constexpr uint32_t kUserMsgSpeedAnswered = 0x101;

class LineWatch : public iLineFacts {
  public:
    // sink receives kUserMsgPortClosed for every close of a port opened here, and
    // kUserMsgSpeedAnswered when the device answers after a speed order.
    LineWatch(std::string device, iWMUserSender& sink);
    ~LineWatch();
    LineWatch(const LineWatch&) = delete;
    LineWatch& operator=(const LineWatch&) = delete;

    // Opens the device the user named, whatever port number the engine passes.
    PortOpener opener();
    // For the engine's frame trace: every frame sent and received.
    void noteFrame(TraceDirection direction, const uint8_t* bytes, size_t count);

    PortNotice openFailure() const override;
    PortNotice sharedUse() const override;
    ExchangeFacts exchange() const override;

    // What the watched ports share with this watch; a port can outlive it.
    struct Shared;

  private:
    PortOpenResult open(uint32_t baud);

    std::string device_;
    std::shared_ptr<Shared> shared_;
};
