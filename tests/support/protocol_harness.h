/*
 * Builds device replies byte by byte and feeds them to the protocol on the calling thread, so each
 * step has finished before the next begins. The free functions make frames and images;
 * ProtocolHarness joins them into complete handshakes that leave the protocol ready for a test's
 * own steps. What the protocol does in response collects in link and listener until it is taken or
 * forgotten.
 */
#pragma once
// Drives a BootProtocol synchronously: replies go in through handleReceived,
// ticks through handleTick, and the frames written and notifications made are
// recorded by the fakes.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/boot_protocol.h"
#include "support/fake_link.h"
#include "support/fake_listener.h"

namespace fakes {

// 55, payload length, payload.
inline Bytes replyFrame(std::initializer_list<uint8_t> payload) {
    // The length byte counts the payload only, so {0x0E, 3} becomes 55 02 0E 03. A payload over
    // 255 bytes would not fit that byte.
    Bytes frame;
    frame.reserve(payload.size() + 2);
    frame.push_back(0x55);
    frame.push_back(static_cast<uint8_t>(payload.size()));
    for (uint8_t byte : payload) {
        frame.push_back(byte);
    }
    return frame;
}

inline void appendU16(Bytes& bytes, uint16_t value) {
    // Low byte first: 0x1234 is appended as 34 12.
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline void appendU32(Bytes& bytes, uint32_t value) {
    // Low half first, so 0x22334455 is appended as 55 44 33 22.
    appendU16(bytes, static_cast<uint16_t>(value));
    appendU16(bytes, static_cast<uint16_t>(value >> 16));
}

// Identify answer: the identification word, whose upper half is the device type.
inline Bytes identityReply(uint32_t word) {
    // Length 5 is the code byte plus the four-byte word.
    Bytes frame{0x55, 5, 0x01};
    appendU32(frame, word);
    return frame;
}

inline uint32_t identityWord(uint16_t deviceType) {
    // Widened before the shift so that the type lands in the upper half: type 2 gives 0x00020042.
    return static_cast<uint32_t>(deviceType) << 16 | 0x0042;
}

inline Bytes bootQueryReply(uint8_t status) {
    return replyFrame({0x0E, status});
}

inline Bytes bootInfoReply(uint8_t reportByte, uint32_t reportWord) {
    // Length 6 covers the code, the report byte and the four-byte word. blockParamsReply uses the
    // same code 0x14 with length 5.
    Bytes frame{0x55, 6, 0x14, reportByte};
    appendU32(frame, reportWord);
    return frame;
}

inline Bytes transferParamsReply(uint32_t first, uint32_t second, uint32_t chunkSize) {
    // Length 13 is the code byte plus three four-byte values.
    Bytes frame{0x55, 13, 0x0F};
    appendU32(frame, first);
    appendU32(frame, second);
    appendU32(frame, chunkSize);
    return frame;
}

inline Bytes blockParamsReply(uint16_t blockSize, uint16_t chunkSize) {
    Bytes frame{0x55, 5, 0x14};
    appendU16(frame, blockSize);
    appendU16(frame, chunkSize);
    return frame;
}

// The device's bare acknowledgement; its content is not examined where it is used.
inline Bytes ackReply() {
    return {0x55, 0x00};
}

inline Record record(uint8_t type, uint8_t param = 0, uint16_t length = 0, uint32_t offset = 0) {
    Record r;
    r.type = type;
    r.param = param;
    r.length = length;
    r.offset = offset;
    return r;
}

inline LoadedImage firmwareImage(std::vector<Record> records, Bytes payload,
                                 uint32_t progressTotal = 0) {
    // Nothing here checks the records' offsets and lengths against the payload, so a test can also
    // describe an inconsistent image.
    LoadedImage image;
    image.kind = kKindFirmware;
    image.outcome = LoadOutcome::Loaded;
    image.records = std::move(records);
    image.payload = std::move(payload);
    image.progressTotal = progressTotal;
    return image;
}

inline LoadedImage dataFileImage(Bytes payload) {
    LoadedImage image;
    image.kind = kKindDataFile;
    image.outcome = LoadOutcome::Loaded;
    image.payload = std::move(payload);
    return image;
}

// protocol is constructed from listener and link, so both must stay declared before it.
struct ProtocolHarness {
    FakeLink link;
    FakeListener listener;
    BootProtocol protocol{listener, link};

    int feed(const Bytes& bytes) { return protocol.handleReceived(bytes.data(), bytes.size()); }

    // Runs count ticks; the result of the last one.
    int ticks(int count) {
        // With a count of 0 no tick runs and the result is 0.
        int result = 0;
        for (int i = 0; i < count; ++i) {
            result = protocol.handleTick();
        }
        return result;
    }

    void sendCommand(uint8_t code) {
        const uint8_t message[] = {0x81, code};
        protocol.beginUpload(message, sizeof message);
    }
    void startUpload() { sendCommand(5); }

    void forget() {
        link.takeFrames();
        link.takeSpeeds();
        listener.take();
    }

    // The whole firmware handshake, up to its result; the fakes are cleared after.
    int connectFirmware(uint16_t deviceType, uint32_t chunkSize = 4000, uint8_t bootMode = 3) {
        protocol.startHandshake(0, false);
        feed(identityReply(identityWord(deviceType)));
        feed(bootQueryReply(bootMode));
        // The identification is answered a second time, after the boot query, with the same word.
        feed(identityReply(identityWord(deviceType)));
        int result = feed(bootInfoReply(0x11, 0x22334455));
        // For device type 1 the boot info reply is the last step and gives the result. Other types
        // still need the acknowledgement, the full countdown and the transfer parameters, whose
        // result replaces it.
        if (deviceType != 1) {
            feed(ackReply());
            ticks(kCountdownTicks);
            result = feed(transferParamsReply(0, 0, chunkSize));
        }
        // Drops the handshake's own frames, speeds and notes, so a test's next take shows only
        // what it caused itself. listener.lastBootInfo survives.
        forget();
        return result;
    }

    int connectDataFile(uint16_t blockSize, uint16_t chunkSize) {
        protocol.startHandshake(1, false);
        // The device type is fixed at 2. Unlike the firmware path, one identification leads
        // straight to the acknowledgement and countdown, with no boot query or boot info reply.
        feed(identityReply(identityWord(2)));
        feed(ackReply());
        ticks(kCountdownTicks);
        const int result = feed(blockParamsReply(blockSize, chunkSize));
        forget();
        return result;
    }
};

}  // namespace fakes
