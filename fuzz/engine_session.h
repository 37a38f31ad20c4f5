#pragma once
// The engine thread's work without the thread: channel messages go to the real
// Dispatcher and BootProtocol, the serial line is a CheckingLink. After every
// message the session checks what must hold whatever the device sent:
// - the dispatcher's flags agree with the link (ready only with an open port);
// - a connection that the engine ends on its own is explained by a status;
// - after a status that ends the connection, the port is closed;
// - the engine state is one of the known states;
// - a new image while disconnected is loaded without a word.
// The fuzz target and the seed maker both drive it, so a seed replays exactly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/boot_protocol.h"
#include "engine/dispatcher.h"
#include "engine/path_slot.h"
#include "fuzz/checking_link.h"
#include "fuzz/checking_listener.h"
#include "fuzz/fuzz_input.h"

namespace fuzz {

// Operations of a reply-stream program, one byte each, followed by their operands.
enum class Op : uint8_t {
    Connect = 0,       // port (0: the port cannot be opened), speedMode, dataFile
    Received = 1,      // count, then count bytes from the device
    Reply = 2,         // N, then N payload bytes: one whole reply frame 55 N ...
    Ticks = 3,         // count
    Command = 4,       // command code (load file, upload, 6, 7, anything)
    RawMessage = 5,    // header byte, then its payload (at least one byte)
    ReplaceImage = 6,  // an image, as readImage takes it
    Disconnect = 7,
};
constexpr uint8_t kOpCount = 8;

// An image in a compact form: kind (bit 0: data file), product code, device ids,
// records, progress total, load outcome, then the payload as bytes given followed
// by bytes made up (so a large payload costs the fuzzer two bytes, not thousands).
LoadedImage readImage(InputReader& in);
void writeImage(InputWriter& out, const LoadedImage& image);

class EngineSession {
  public:
    EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // Runs one operation read from in.
    void runOp(InputReader& in);

    void connect(uint8_t port, uint8_t speedMode, uint8_t dataFile);
    void disconnect();
    void command(uint8_t code);
    void ticks(unsigned count);
    // Bytes from the device, cut into data messages as the serial reader does.
    void received(const uint8_t* bytes, size_t count);
    void rawMessage(const std::vector<uint8_t>& message);
    void replaceImage(LoadedImage image);

    CheckingLink& link() { return link_; }
    const CheckingLink& link() const { return link_; }
    const CheckingListener& listener() const { return listener_; }
    const BootProtocol& protocol() const { return protocol_; }
    const Dispatcher& dispatcher() const { return dispatcher_; }
    // The line speed the port is set to now.
    uint32_t lineBaud() const { return lineBaud_; }

  private:
    // Observes line speed changes for lineBaud().
    class SpeedWatch : public iSerialLink {
      public:
        SpeedWatch(CheckingLink& inner, uint32_t& baud) : inner_(inner), baud_(baud) {}
        bool openPort(uint8_t port, uint8_t speedMode) override;
        void startReader() override { inner_.startReader(); }
        void setPortSpeed(uint32_t baud) override;
        void writeFrame(const uint8_t* bytes, size_t count) override {
            inner_.writeFrame(bytes, count);
        }
        void closePort() override { inner_.closePort(); }
        void pause(int milliseconds) override { inner_.pause(milliseconds); }

      private:
        CheckingLink& inner_;
        uint32_t& baud_;
    };

    void dispatch(const uint8_t* message, size_t length);
    void checkAfter(bool wasOpen, uint64_t statusesBefore, uint64_t endingBefore);

    CheckingListener listener_;
    CheckingLink link_;
    uint32_t lineBaud_ = 0;
    SpeedWatch watch_{link_, lineBaud_};
    PathSlot path_;
    BootProtocol protocol_{listener_, watch_};
    Dispatcher dispatcher_{listener_, watch_, protocol_, path_};
};

}  // namespace fuzz
