#pragma once
// What the command line learns about the line beside the status codes: through
// the port opener it hands to the engine (every open and its reason, every speed
// change and close of the port it returns) and through the frame trace.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A diagnostic with a short cause for programs ("permission-denied", "in-use").
struct PortNotice {
    const char* cause = "";
    std::string text;  // empty: nothing to say
};

// The exchange with the device so far, in this connection.
struct ExchangeFacts {
    std::string port;   // as the user named it
    uint32_t baud = 0;  // the line speed the port is at now
    // The speed the device listens at: the port's at the open, then that of the
    // last speed order (SetSpeed, a restart) the device answered after; where it
    // will hear the next connection.
    uint32_t deviceBaud = 0;
    std::vector<uint8_t> lastSent;  // the last frame sent (its first bytes); empty if none
    size_t framesSent = 0;
    size_t repliesReceived = 0;
    bool lastAnswered = false;  // a reply came after the last frame sent
};

class iLineFacts {
  public:
    // Why the last open failed, and what to do.
    virtual PortNotice openFailure() const = 0;
    // A warning about other programs that share the open port; empty text if none.
    virtual PortNotice sharedUse() const = 0;
    virtual ExchangeFacts exchange() const = 0;

  protected:
    ~iLineFacts() = default;
};
