#pragma once
// The bootloader protocol: reply assembly, the connection handshake, the firmware
// record upload and the data-file block transfer. Plain code on the engine thread:
// tests feed replies and ticks and observe frames and notifications directly.
#include <cstddef>
#include <cstdint>

#include "app/contracts.h"
#include "engine/engine_state.h"
#include "engine/frame_trace.h"
#include "engine/protocol.h"
#include "engine/serial_link.h"
#include "engine/upload_file.h"

// Two-byte guard values that the bootloader requires after BootControl's
// sub-code before it accepts the query or the order to enter the bootloader.
constexpr uint8_t kBootControlQueryGuard[2] = {0x5A, 0xC3};
constexpr uint8_t kBootControlEnterGuard[2] = {0x3C, 0xA5};

class BootProtocol : public iProtocol {
public:
    BootProtocol(iNotificationListener& listener, iSerialLink& link, FrameTrace trace = {});

    int startHandshake(uint8_t dataFileFlag, bool highSpeed) override;
    int handleReceived(const uint8_t* bytes, size_t count) override;
    int handleTick() override;
    void beginUpload(const uint8_t* message, size_t length) override;
    void loadFile(const WideChar* path) override;

    // One complete reply frame, start byte 0x55 first, payload length in byte 1.
    int handleReply(const uint8_t* frame);

    // Observers for tests and diagnostics.
    int engineState() const { return state_; }
    const BootInfo& bootInfo() const { return bootInfo_; }
    const LoadedImage& image() const { return image_; }
    uint16_t deviceType() const { return deviceType_; }

private:
    iNotificationListener& listener_;
    iSerialLink& link_;
    FrameTrace trace_;
    int state_ = kStateInitial;
    BootInfo bootInfo_{};
    LoadedImage image_{};
    uint16_t deviceType_ = 0;
    // The implementation adds the rest of its fields here.
};
