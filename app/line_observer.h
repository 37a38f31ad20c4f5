#pragma once
// Watches the line for a front end: it wraps the front end's own port opener
// (the page: its host, iWebHost), keeps why an open failed, wraps the port it
// returns so that speed changes, failures and the close are seen, and reads the
// frames either way. The engine thread (and a reader thread that closes a port
// late) write; the front end's thread reads (on the page all of it is one
// thread). A close or a failure is also posted to the front end's sender.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/contracts.h"
#include "app/line_facts.h"
#include "engine/frame_trace.h"
#include "platform/serial_port.h"
#include "platform/web/web_host.h"

class SessionRecord;

class LineObserver : public iLineFacts {
  public:
    // portOpener opens the port the front end chose (without one, the port named
    // by setPortName is opened); sender (may be null, or set later) receives
    // kUserMsgPortClosed when the port of the current connection closes,
    // kUserMsgPortFailed once when its read or write failed, and
    // kUserMsgSpeedAnswered when the device answers after a speed order, and
    // kUserMsgSlowLine once when the line holds answers back (answer_hold.h). Every
    // open attempt begins a connection: a port of an earlier one that closes or
    // fails late (its reader abandoned at close) changes no fact and posts nothing.
    explicit LineObserver(PortOpener portOpener = {}, iWMUserSender* sender = nullptr);
    ~LineObserver();
    LineObserver(const LineObserver&) = delete;
    LineObserver& operator=(const LineObserver&) = delete;

    // Set before a port is opened (the window comes after the engine), or null
    // while the front end goes away.
    void setSender(iWMUserSender* sender);

    // Where the ports' life and every frame are recorded for the support report
    // (null: nowhere). The record must outlive the observer or be taken back here.
    void setRecord(SessionRecord* record);

    // The system name of the port the front end is about to open (/dev/ttyUSB0,
    // COM3): named in the facts and in what a failed open says. Any thread; the
    // engine reads it when it opens the port.
    void setPortName(std::string portName);

    // Nanoseconds on a steady clock, read when a frame is seen; a test gives
    // its own. Set before a port is opened.
    using Clock = std::function<int64_t()>;
    void setClock(Clock clock);

    // For the engine: the front end's opener, watched.
    PortOpener opener();
    // For the page's engine: its host, watched as a port is (opens, speed
    // changes, failed writes, closes). The host outlives the observer.
    iWebHost& watchHost(iWebHost& host);
    // The page's port is its own USB adapter (Connect over USB), not the
    // browser's serial port: a failed open is explained in its words.
    void setOverUsb(bool overUsb);
    bool overUsb() const;
    // The page's port went away while open (its disconnect event, a failed read):
    // the current connection's port failed. Told to the record; the page's window
    // hears of it from the page itself, so nothing is posted.
    void portLost();
    // For the engine's frame trace: every frame sent and received.
    void noteFrame(TraceDirection direction, const uint8_t* bytes, size_t count);

    PortNotice openFailure() const override;
    PortNotice sharedUse() const override;
    PortNotice otherReaders() const override;
    ExchangeFacts exchange() const override;
    size_t repliesReceived() const override;

    // What the watched ports share with this observer; a port can outlive it.
    struct Shared;

    class WatchedHost;

  private:
    PortOpenResult open(uint8_t portNumber, uint32_t baud);
    // A new connection on portName (from the facts), opened or not.
    uint64_t beginConnection(std::string& portName);
    // adapter: what the port's driver told (null: the page's port, which tells nothing).
    void opened(const std::string& portName, uint32_t baud, bool ok, PortNotice failure,
                PortNotice sharedUse, const AdapterLatency* adapter);

    PortOpener portOpener_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<WatchedHost> watchedHost_;
};
