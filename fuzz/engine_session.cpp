#include "fuzz/engine_session.h"

#include <algorithm>
#include <utility>

#include "engine/channel_message.h"
#include "engine/engine_state.h"

namespace fuzz {

namespace {

constexpr uint8_t kMaxImageIds = 8;
constexpr uint8_t kMaxImageRecords = 48;

bool isKnownState(int state) {
    return state == kStateInitial || (state >= kStateIdle && state <= kStateAwaitTransferParams) ||
           (state >= kStateAwaitBasicAck && state <= kStateAwaitBlockReply);
}

uint8_t madeUpByte(size_t index) {
    return static_cast<uint8_t>(index * 37 + 11);
}

}  // namespace

LoadedImage readImage(InputReader& in) {
    LoadedImage image;
    image.kind = (in.byte() & 1) != 0 ? kKindDataFile : kKindFirmware;
    image.productCode = in.u16();
    const uint8_t idCount = in.byte() % (kMaxImageIds + 1);
    for (uint8_t i = 0; i < idCount; ++i) {
        image.deviceIds.push_back(in.u32());
    }
    const uint8_t recordCount = in.byte() % (kMaxImageRecords + 1);
    for (uint8_t i = 0; i < recordCount; ++i) {
        Record record;
        record.type = in.byte();
        record.param = in.byte();
        record.length = in.u16();
        record.offset = in.u32();
        image.records.push_back(record);
    }
    image.progressTotal = in.u16();
    // Mostly Loaded, but the refused outcomes must be refused by the upload too.
    static const LoadOutcome kOutcomes[] = {
        LoadOutcome::Loaded,          LoadOutcome::Loaded,        LoadOutcome::NothingLoaded,
        LoadOutcome::CannotOpen,      LoadOutcome::NotUploadFile, LoadOutcome::RecordsRejected,
        LoadOutcome::PayloadRejected, LoadOutcome::Loaded,
    };
    image.outcome = kOutcomes[in.byte() % 8];
    image.payload = in.bytes(in.u16());
    const uint16_t madeUp = in.u16();
    for (size_t i = 0; i < madeUp; ++i) {
        image.payload.push_back(madeUpByte(i));
    }
    return image;
}

void writeImage(InputWriter& out, const LoadedImage& image) {
    out.byte(image.kind == kKindDataFile ? 1 : 0);
    out.u16(image.productCode);
    const size_t idCount = std::min<size_t>(image.deviceIds.size(), kMaxImageIds);
    out.byte(static_cast<uint8_t>(idCount));
    for (size_t i = 0; i < idCount; ++i) {
        out.u32(image.deviceIds[i]);
    }
    const size_t recordCount = std::min<size_t>(image.records.size(), kMaxImageRecords);
    out.byte(static_cast<uint8_t>(recordCount));
    for (size_t i = 0; i < recordCount; ++i) {
        const Record& record = image.records[i];
        out.byte(record.type);
        out.byte(record.param);
        out.u16(record.length);
        out.u32(record.offset);
    }
    out.u16(static_cast<uint16_t>(image.progressTotal));
    out.byte(0);  // Loaded
    const size_t given = std::min<size_t>(image.payload.size(), 0xFFFF);
    out.u16(static_cast<uint16_t>(given));
    out.bytes(image.payload.data(), given);
    out.u16(0);
}

bool EngineSession::SpeedWatch::openPort(uint8_t port, uint8_t speedMode) {
    if (port == 0) {
        return false;  // stands for a port that does not exist
    }
    const bool opened = inner_.openPort(port, speedMode);
    if (opened) {
        baud_ = speedMode == 2 ? 115200 : 9600;
    }
    return opened;
}

void EngineSession::SpeedWatch::setPortSpeed(uint32_t baud) {
    inner_.setPortSpeed(baud);
    baud_ = baud;
}

EngineSession::EngineSession() = default;

void EngineSession::runOp(InputReader& in) {
    switch (static_cast<Op>(in.byte() % kOpCount)) {
        case Op::Connect: {
            const uint8_t port = in.byte();
            const uint8_t speedMode = in.byte();
            connect(port, speedMode, in.byte());
            break;
        }
        case Op::Received: {
            const std::vector<uint8_t> bytes = in.bytes(in.byte());
            received(bytes.data(), bytes.size());
            break;
        }
        case Op::Reply: {
            const uint8_t length = in.byte();
            std::vector<uint8_t> frame{0x55, length};
            const std::vector<uint8_t> payload = in.bytes(length);
            frame.insert(frame.end(), payload.begin(), payload.end());
            received(frame.data(), frame.size());
            break;
        }
        case Op::Ticks:
            ticks(in.byte());
            break;
        case Op::Command:
            command(in.byte());
            break;
        case Op::RawMessage: {
            const uint8_t header = in.byte() | channel::kStartBit;
            std::vector<uint8_t> message{header};
            const std::vector<uint8_t> payload =
                in.bytes(std::max<size_t>(channel::lengthOf(header), 1));
            message.insert(message.end(), payload.begin(), payload.end());
            rawMessage(message);
            break;
        }
        case Op::ReplaceImage:
            replaceImage(readImage(in));
            break;
        case Op::Disconnect:
            disconnect();
            break;
    }
}

void EngineSession::connect(uint8_t port, uint8_t speedMode, uint8_t dataFile) {
    const uint8_t message[] = {channel::header(channel::kCommand, 4), channel::kConnect, port,
                               speedMode, dataFile};
    dispatch(message, sizeof message);
}

void EngineSession::disconnect() {
    command(channel::kDisconnect);
}

void EngineSession::command(uint8_t code) {
    const uint8_t message[] = {channel::header(channel::kCommand, 1), code};
    dispatch(message, sizeof message);
}

void EngineSession::ticks(unsigned count) {
    const uint8_t message[] = {channel::header(channel::kTick, 0), 0x00};
    for (unsigned i = 0; i < count; ++i) {
        dispatch(message, sizeof message);
    }
}

void EngineSession::received(const uint8_t* bytes, size_t count) {
    uint8_t message[channel::kMaxMessage];
    while (count > 0) {
        const size_t part = std::min(count, channel::kMaxPayload);
        message[0] = channel::header(channel::kData, part);
        std::copy(bytes, bytes + part, message + 1);
        dispatch(message, part + 1);
        bytes += part;
        count -= part;
    }
}

void EngineSession::rawMessage(const std::vector<uint8_t>& message) {
    dispatch(message.data(), message.size());
}

void EngineSession::replaceImage(LoadedImage image) {
    // A load runs between two messages on the engine thread, so it may land in the
    // middle of an upload.
    const uint64_t statusesBefore = listener_.statuses;
    const int stateBefore = protocol_.engineState();
    protocol_.replaceImage(std::move(image));
    const bool wasUploading =
        (stateBefore >= kStateAwaitBasicAck && stateBefore <= kStateAwaitChunkAck) ||
        stateBefore == kStateAwaitBlockReply;
    if (dispatcher_.portOpen()) {
        FUZZ_CHECK(!wasUploading || listener_.statuses > statusesBefore,
                   "an upload abandoned by a new image ended without a status");
    } else {
        // Nothing runs on a closed connection, so a load has nothing to report.
        FUZZ_CHECK(listener_.statuses == statusesBefore,
                   "a status about an upload while disconnected");
    }
    FUZZ_CHECK(isKnownState(protocol_.engineState()), "unknown engine state");
}

void EngineSession::dispatch(const uint8_t* message, size_t length) {
    const bool wasOpen = dispatcher_.portOpen();
    const uint64_t statusesBefore = listener_.statuses;
    const uint64_t endingBefore = listener_.endingStatuses;
    dispatcher_.dispatch(message, length);
    checkAfter(wasOpen, statusesBefore, endingBefore);
}

void EngineSession::checkAfter(bool wasOpen, uint64_t statusesBefore, uint64_t endingBefore) {
    FUZZ_CHECK(!dispatcher_.ready() || dispatcher_.portOpen(), "ready without an open port");
    FUZZ_CHECK(dispatcher_.portOpen() == link_.isOpen(),
               "the dispatcher and the link disagree about the port");
    FUZZ_CHECK(isKnownState(protocol_.engineState()), "unknown engine state");
    const bool closedHere = wasOpen && !dispatcher_.portOpen();
    if (closedHere) {
        FUZZ_CHECK(listener_.statuses > statusesBefore, "the connection ended without a status");
    }
    if (listener_.endingStatuses > endingBefore) {
        FUZZ_CHECK(!dispatcher_.portOpen(), "a status that ends the connection left the port open");
    }
}

}  // namespace fuzz
