#pragma once
// The desktop window's way into the engine's port opening: connect carries only a
// port number, so the window leaves the device path it chose here, and the engine
// thread opens that path. When the open fails, the reason and the fix are kept for
// the window, which shows them with "Error: Cannot open port.".
#include <mutex>
#include <string>

#include "platform/serial_port.h"

class DevicePortOpener {
  public:
    // User-interface thread, just before connect.
    void choose(const std::string& devicePath);

    // For CommControl; the opener runs on the engine thread.
    PortOpener opener();

    // User-interface thread: the explanation of the last failed open, once.
    std::string takeFailureExplanation();

  private:
    PortOpenResult open(uint32_t baud);

    std::mutex lock_;
    std::string chosenPath_;          // under lock_
    std::string failureExplanation_;  // under lock_
};
