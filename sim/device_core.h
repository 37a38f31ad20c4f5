#pragma once
// The simulated device's bootloader, without threads: bytes from the line go in,
// the reply bytes come out, and what arrived is kept in a DeviceContent. It parses
// requests and builds replies on its own and shares nothing with the engine, so a
// mistake on one side shows up against the other instead of cancelling out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/device_config.h"
#include "sim/device_content.h"
#include "sim/request_reader.h"

namespace sim {

// Command codes as the device knows them.
namespace command {
constexpr uint8_t kIdentify = 0x01;
constexpr uint8_t kSetSpeed = 0x04;
constexpr uint8_t kBootControl = 0x0E;
constexpr uint8_t kGetTransferParams = 0x0F;
constexpr uint8_t kGetBootInfo = 0x14;
constexpr uint8_t kBlockControl = 0x15;
constexpr uint8_t kWriteA = 0x16;
constexpr uint8_t kWriteB = 0x17;
constexpr uint8_t kConfirm = 0x18;
constexpr uint8_t kWriteValue = 0x19;
constexpr uint8_t kWriteData = 0x1A;
constexpr uint8_t kWriteStep = 0x1B;
constexpr uint8_t kWriteC = 0x1C;
constexpr uint8_t kWriteStream = 0x1D;
}  // namespace command

constexpr uint8_t kReplyStart = 0x55;

// Check byte of a data-file block: XOR over its bytes, the block filled up to the
// block size with 0xFF.
uint8_t blockCheckByte(const uint8_t* bytes, size_t count, size_t blockSize);

class DeviceCore {
  public:
    explicit DeviceCore(const DeviceConfig& config);

    // Bytes that the other end sent with its line at senderBaud. While that differs
    // from the device's own speed the bytes are not understood, as a UART sees only
    // framing errors then. Replies are appended to reply; a reply to SetSpeed still
    // goes out at the old speed, and the device listens at the new one after it.
    void feed(const uint8_t* bytes, size_t count, uint32_t senderBaud, std::vector<uint8_t>& reply);

    // A bootloader that announces itself (DeviceConfig::announcesBootloader) has
    // answered its first query after a restart and is now starting.
    bool announcementPending() const { return announcementPending_; }
    // It has started: status 4 from now on, and its unasked answer in reply.
    void announceBootloader(std::vector<uint8_t>& reply);

    uint32_t lineBaud() const { return lineBaud_; }
    bool hungUp() const { return content_.hungUp; }
    const DeviceContent& content() const { return content_; }
    const DeviceConfig& config() const { return config_; }

  private:
    enum class Verdict { Answer, NoAnswer, Reject };

    struct Frame {
        FrameForm form;
        uint8_t command;
        size_t length;          // body bytes: the command code and everything after it
        const uint8_t* params;  // body bytes after the command code
        size_t paramCount;
    };

    struct CommandEntry {
        uint8_t code;
        Verdict (DeviceCore::*handle)(const Frame&);
        bool needsSubCodeOne;
        bool understoodByApplication;
    };

    static const CommandEntry kCommands[];

    void onFrame(uint32_t baud, std::vector<uint8_t>& out);
    Verdict dispatch(const Frame& frame);
    void emitReply(std::vector<uint8_t>& out);
    bool applicationRunning() const;
    void setLineBaud(uint32_t baud);
    void restartIntoBootloader();

    Verdict onIdentify(const Frame& frame);
    Verdict onSetSpeed(const Frame& frame);
    Verdict onBootControl(const Frame& frame);
    Verdict onGetTransferParams(const Frame& frame);
    Verdict onGetBootInfo(const Frame& frame);
    Verdict onBlockControl(const Frame& frame);
    Verdict onWriteA(const Frame& frame);
    Verdict onByteRecord(const Frame& frame);
    Verdict onConfirm(const Frame& frame);
    Verdict onWriteValue(const Frame& frame);
    Verdict onWriteData(const Frame& frame);
    Verdict onWriteStep(const Frame& frame);
    Verdict onWriteStream(const Frame& frame);

    Verdict confirmBlock();
    Verdict blockChunk(const Frame& frame);
    void recordData(uint8_t command, const uint8_t* data, size_t count);

    void beginReply(uint8_t command);
    void putByte(uint8_t value);
    void putU16(uint16_t value);
    void putU32(uint32_t value);
    Verdict ack(uint8_t command);

    DeviceConfig config_;
    DeviceContent content_;
    RequestReader reader_;
    uint32_t lineBaud_ = kLowSpeed;
    uint32_t baudAfterReply_ = 0;  // 0: no change pending
    uint8_t bootStatus_ = kStatusBootloader;
    // A GetBootInfo that follows a speed change (and no Identify since) comes from a
    // data-file connection and is answered with the block and chunk sizes.
    bool speedChangedSinceIdentify_ = false;
    bool restartedUnannounced_ = false;  // restarted, its bootloader not yet announced
    bool announcementPending_ = false;
    uint32_t blockEnds_ = 0;  // ends of block answered in the device's life
    bool blockOpen_ = false;
    uint16_t openBlock_ = 0;
    bool blockAwaitsConfirm_ = false;
    uint16_t endedBlock_ = 0;
    // Longest reply: an echo of 252 bytes behind start, length and command.
    std::array<uint8_t, 3 + 255> reply_{};
    size_t replyLength_ = 0;
};

}  // namespace sim
