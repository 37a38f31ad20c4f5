#pragma once
// The desktop window's way into the engine's port opening, and its view of the
// line. connect carries only a port number, so the window leaves the device path
// it chose here, and the engine thread opens that path. When the open fails, the
// reason and the fix are kept for the window, which shows them with "Error:
// Cannot open port."; when it opens, a warning about other programs that hold the
// device is kept. The port it returns is watched: a read that fails (the adapter
// was pulled) is posted to the window at once, and the frames sent and answered
// are counted, so that the window can say what went unanswered.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/contracts.h"
#include "engine/frame_trace.h"
#include "platform/serial_port.h"

// Posted to the window beside the relay's own message codes when the open port
// fails under the engine.
constexpr uint32_t kUserMsgPortFailed = 0x101;

// The warning to show when other programs have the device open without a lock;
// empty when there is none. Tests give their own facts.
using SharedUseCheck = std::function<std::string(const std::string& devicePath)>;

// The exchange on the line since the port was last opened.
struct LineFacts {
    std::string port;
    uint32_t baud = 0;  // the speed the port is at now
    std::array<uint8_t, 16> lastSent{};
    size_t lastSentLength = 0;  // 0: nothing sent yet
    uint64_t repliesReceived = 0;
};

class DevicePortOpener {
  public:
    explicit DevicePortOpener(SharedUseCheck sharedUse = defaultSharedUseCheck());
    ~DevicePortOpener();
    DevicePortOpener(const DevicePortOpener&) = delete;
    DevicePortOpener& operator=(const DevicePortOpener&) = delete;
    static SharedUseCheck defaultSharedUseCheck();

    // Where kUserMsgPortFailed goes; null for nowhere. Set before connecting.
    void setLineSink(iWMUserSender* sink);

    // User-interface thread, just before connect.
    void choose(const std::string& devicePath);

    // For CommControl; the opener runs on the engine thread.
    PortOpener opener();
    // For the engine's frame trace: every frame sent and reply received.
    FrameTrace frameTrace();

    // User-interface thread: the explanation of the last failed open, once.
    std::string takeFailureExplanation();
    // User-interface thread: the shared-use warning of the last open, once.
    std::string takeSharedUseWarning();
    LineFacts lineFacts() const;

    struct Shared;  // what the watched ports share with this opener

  private:
    PortOpenResult open(uint32_t baud);

    SharedUseCheck sharedUse_;
    std::shared_ptr<Shared> shared_;
};
