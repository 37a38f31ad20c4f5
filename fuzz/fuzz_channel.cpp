// The engine's command channel from the byte stream on: the message assembler
// takes any bytes, and every message it completes goes to the real Dispatcher.
// The protocol behind it answers with results taken from the input (including
// values no handler returns). A small model of the connection flags says what the
// dispatcher must do with each message: which status it reports, which protocol
// operation it calls, whether the port opens or closes. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/channel_message.h"
#include "engine/dispatcher.h"
#include "engine/message_assembler.h"
#include "engine/path_slot.h"
#include "engine/status_codes.h"
#include "fuzz/checking_link.h"
#include "fuzz/fuzz_input.h"

namespace {

enum class Call { None, Tick, Received, Handshake, Upload, Load };

class StatusRecorder : public iNotificationListener {
  public:
    void onFileStatus(uint32_t status) override { statuses.push_back(status); }
    void onConnectionStatus(uint32_t status) override { statuses.push_back(status); }
    void onBootInfo(uint32_t status, const BootInfo&) override { statuses.push_back(status); }
    void onUploadStatus(uint32_t status) override { statuses.push_back(status); }
    void onProgress(uint32_t, uint32_t) override {}

    std::vector<uint32_t> statuses;
};

// Port number 0 stands for a port that cannot be opened.
class ChannelLink : public fuzz::CheckingLink {
  public:
    bool openPort(uint8_t port, uint8_t speedMode) override {
        setOpens(port != 0);
        return CheckingLink::openPort(port, speedMode);
    }
};

class ScriptedProtocol : public iProtocol {
  public:
    explicit ScriptedProtocol(std::vector<int> results) : results_(std::move(results)) {}

    int startHandshake(uint8_t dataFileFlag, bool highSpeed) override {
        record(Call::Handshake);
        handshakeFlag = dataFileFlag;
        handshakeHighSpeed = highSpeed;
        return next();
    }
    int handleReceived(const uint8_t* bytes, size_t count) override {
        record(Call::Received);
        receivedFirst = bytes;
        receivedCount = count;
        return next();
    }
    int handleTick() override {
        record(Call::Tick);
        return next();
    }
    void beginUpload(const uint8_t* message, size_t length) override {
        record(Call::Upload);
        uploadMessage = message;
        uploadLength = length;
    }
    void loadFile(const WideChar* path) override {
        record(Call::Load);
        FUZZ_CHECK(path != nullptr, "load without a path");
    }

    Call takeCall() {
        const Call call = call_;
        call_ = Call::None;
        return call;
    }

    uint8_t handshakeFlag = 0;
    bool handshakeHighSpeed = false;
    const uint8_t* receivedFirst = nullptr;
    size_t receivedCount = 0;
    const uint8_t* uploadMessage = nullptr;
    size_t uploadLength = 0;
    int lastResult = 0;

  private:
    void record(Call call) {
        FUZZ_CHECK(call_ == Call::None, "two protocol calls for one message");
        call_ = call;
    }
    int next() {
        lastResult = results_.empty() ? 0 : results_[cursor_++ % results_.size()];
        return lastResult;
    }

    std::vector<int> results_;
    size_t cursor_ = 0;
    Call call_ = Call::None;
};

// What the dispatcher must do with one message, given the connection flags.
struct Expectation {
    Call call = Call::None;
    std::vector<uint32_t> statuses;
    bool opens = false;   // the connect opens the port
    bool closes = false;  // a disconnect closes it
};

struct FlagModel {
    bool open = false;
    bool ready = false;

    Expectation expect(const uint8_t* message) const {
        Expectation e;
        const size_t payload = channel::lengthOf(message[0]);
        switch (channel::kindOf(message[0])) {
            case channel::kTick:
                e.call = open ? Call::Tick : Call::None;
                return e;
            case channel::kData:
                e.call = open && payload > 0 ? Call::Received : Call::None;
                return e;
            case channel::kUnusedKind:
                return e;
            case channel::kCommand:
                break;
        }
        const uint8_t code = message[1];
        if (payload == 0 || code < channel::kConnect || code > channel::kCommand7) {
            return e;
        }
        if (code == channel::kConnect && payload == 4) {
            if (open) {
                e.statuses = {kStatusAlreadyConnected};
            } else if (message[2] == 0) {
                e.statuses = {kStatusOpeningPort, kStatusCannotOpenPort};
            } else {
                e.statuses = {kStatusOpeningPort, kStatusConnecting};
                e.opens = true;
                e.call = Call::Handshake;
            }
        } else if (code == channel::kDisconnect) {
            e.statuses = {open ? kStatusConnectionClosed : kStatusNotConnectedYet};
            e.closes = open;
        } else if (code == channel::kLoadFile) {
            e.call = Call::Load;
        } else if (!ready) {
            e.statuses = {kStatusNotConnectedYet};
        } else {
            e.call = Call::Upload;
        }
        return e;
    }

    void apply(const Expectation& e, int result) {
        if (e.opens) {
            open = true;
        }
        if (e.closes) {
            open = ready = false;
        }
        const bool resultApplies =
            e.call == Call::Tick || e.call == Call::Received || e.call == Call::Handshake;
        if (resultApplies && result == 1) {
            ready = true;
        } else if (resultApplies && result == 2) {
            open = ready = false;
        }
    }
};

void checkMessageShape(const MessageAssembler& assembler) {
    const uint8_t header = assembler.message()[0];
    FUZZ_CHECK((header & channel::kStartBit) != 0, "message without its start bit");
    const size_t payload = channel::lengthOf(header);
    const size_t expected = (payload == 0 ? 1 : payload) + 1;
    FUZZ_CHECK(assembler.length() == expected, "message length differs from its header");
}

void checkCall(const Expectation& e, Call actual, const ScriptedProtocol& protocol,
               const uint8_t* message, size_t length) {
    FUZZ_CHECK(actual == e.call, "the dispatcher made the wrong protocol call");
    if (actual == Call::Received) {
        FUZZ_CHECK(protocol.receivedFirst == message + 1, "data handed over from elsewhere");
        FUZZ_CHECK(protocol.receivedCount == channel::lengthOf(message[0]),
                   "data handed over with the wrong count");
    }
    if (actual == Call::Handshake) {
        FUZZ_CHECK(protocol.handshakeFlag == message[4], "handshake with the wrong file kind");
        FUZZ_CHECK(protocol.handshakeHighSpeed == (message[3] == 2),
                   "handshake with the wrong line speed");
    }
    if (actual == Call::Upload) {
        FUZZ_CHECK(protocol.uploadMessage == message && protocol.uploadLength == length,
                   "upload handed a different message");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputReader in(data, size);
    std::vector<int> results;
    const uint8_t resultCount = in.byte() % 16;
    for (uint8_t i = 0; i < resultCount; ++i) {
        results.push_back(static_cast<int8_t>(in.byte()));
    }

    StatusRecorder listener;
    ChannelLink link;
    ScriptedProtocol protocol(results);
    PathSlot path;
    Dispatcher dispatcher(listener, link, protocol, path);
    MessageAssembler assembler;
    FlagModel model;

    while (!in.empty()) {
        if (!assembler.feed(in.byte())) {
            continue;
        }
        checkMessageShape(assembler);
        const uint8_t* message = assembler.message();
        const Expectation expected = model.expect(message);
        listener.statuses.clear();
        dispatcher.dispatch(message, assembler.length());

        checkCall(expected, protocol.takeCall(), protocol, message, assembler.length());
        FUZZ_CHECK(listener.statuses == expected.statuses,
                   "the dispatcher reported other statuses");
        model.apply(expected, protocol.lastResult);
        FUZZ_CHECK(dispatcher.portOpen() == model.open, "port flag differs from the model");
        FUZZ_CHECK(dispatcher.ready() == model.ready, "ready flag differs from the model");
        FUZZ_CHECK(link.isOpen() == model.open, "the link's port differs from the model");
    }
    return 0;
}
