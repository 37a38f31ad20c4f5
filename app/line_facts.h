#pragma once
// What a front end learns about the line beside the status codes: through the
// port opener it hands to the engine (every open and its reason, every speed
// change, failure and close of the port it returns) and through the frame trace.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/answer_hold.h"
#include "engine/request_frames.h"
#include "platform/adapter_facts.h"

// Posted by the line observer to the front end's sender, beside the relay's own
// message codes (value 0).
constexpr uint32_t kUserMsgPortClosed = 0x100;  // the port was closed, by anyone
constexpr uint32_t kUserMsgPortFailed = 0x101;  // a read or write on the port failed
// The device answered after a speed order: it listens at the new speed.
constexpr uint32_t kUserMsgSpeedAnswered = 0x102;
// The first exchanges of the connection are judged (ExchangeFacts::answerHold),
// the line holds answers back long enough to slow the upload, and the exchanges
// after them have been costed.
constexpr uint32_t kUserMsgSlowLine = 0x103;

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
    RequestFacts lastRequest;       // what the last frame sent asked for
    size_t framesSent = 0;
    size_t repliesReceived = 0;
    bool lastAnswered = false;  // a reply came after the last frame sent
    bool identified = false;    // the device answered Identify, with this word
    uint32_t identity = 0;
    bool portOpen = false;  // opened and not yet closed
    // A read or write failed (an adapter unplugged, a line hung up): nothing
    // more will pass until the port is closed and opened again.
    bool portFailed = false;
    // How long the line holds the device's answers back, once judged.
    AnswerHold answerHold;
    // What the port's driver told of its adapter when the port was opened.
    AdapterLatency adapter;
};

// What a front end reads about the line. The same rules for every operation:
//  - Thread: any; the implementation keeps its facts under its own lock (the
//    line observer's facts lock), filled on the engine thread as frames pass.
//    A window reads them on its own thread when a notification or notice it was
//    handed asks for them, so what it reads is at least as new as what it shows.
//  - Re-entrancy: reading calls nobody and never waits for the engine; it may be
//    done from inside a notification.
//  - Result: a copy; the caller keeps nothing of the implementation's.
class iLineFacts {
  public:
    // What: why the last open failed, and what to do. Result: an empty text
    //   before a failed open.
    virtual PortNotice openFailure() const = 0;
    // What: a warning about other programs that share the open port. Result:
    //   empty text if none.
    virtual PortNotice sharedUse() const = 0;
    // What: the exchange with the device in this connection so far.
    virtual ExchangeFacts exchange() const = 0;
    // What: other programs that have the port open now and may take the
    //   device's answers, asked when the device answers nothing. Result: empty
    //   text if none. Looking through the system takes a moment: asked once per
    //   silence.
    virtual PortNotice otherReaders() const { return {}; }
    // What: the replies counted so far, which a window looks at on every tick
    //   without copying the rest of the exchange.
    virtual size_t repliesReceived() const { return exchange().repliesReceived; }

  protected:
    ~iLineFacts() = default;
};
