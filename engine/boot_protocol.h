#pragma once
// The bootloader protocol: reply assembly, the connection handshake, the firmware
// record upload and the data-file block transfer. Plain code on the engine thread:
// tests feed replies and ticks and observe frames and notifications directly.
#include <cstddef>
#include <cstdint>

#include "engine/device_table.h"
#include "engine/engine_contracts.h"
#include "engine/engine_state.h"
#include "engine/frame_trace.h"
#include "engine/protocol.h"
#include "engine/reply_assembler.h"
#include "engine/request_frames.h"
#include "engine/serial_link.h"
#include "engine/upload_file.h"

// Two-byte guard values that the bootloader requires after BootControl's
// sub-code before it accepts the query or the order to enter the bootloader.
constexpr uint8_t kBootControlQueryGuard[2] = {0x5A, 0xC3};
constexpr uint8_t kBootControlEnterGuard[2] = {0x3C, 0xA5};

// Heartbeat ticks (200 ms each): how long the first bootloader query may stay
// unanswered, and how long a device gets to restart or change its line speed.
constexpr int kHandshakeTimeoutTicks = 50;
constexpr int kCountdownTicks = 15;

class BootProtocol final : public iProtocol {
  public:
    BootProtocol(iNotificationListener& listener, iSerialLink& link, FrameTrace trace = {});
    BootProtocol(const BootProtocol&) = delete;
    BootProtocol& operator=(const BootProtocol&) = delete;

    int startHandshake(uint8_t dataFileFlag, bool highSpeed) override;
    int handleReceived(const uint8_t* bytes, size_t count) override;
    int handleTick() override;
    void beginUpload(const uint8_t* message, size_t length) override;
    void loadFile(const WideChar* path) override;
    void connectionClosed() override;

    // One complete reply frame, start byte 0x55 first, payload length in byte 1.
    int handleReply(const uint8_t* frame);

    // Replaces the loaded image as a load from a file would.
    void replaceImage(LoadedImage image);

    // Observers for tests and diagnostics.
    int engineState() const { return state_; }
    const BootInfo& bootInfo() const { return bootInfo_; }
    const LoadedImage& image() const { return image_; }
    uint16_t deviceType() const { return deviceType_; }
    uint8_t dataFileFlag() const { return dataFileFlag_; }
    bool highSpeed() const { return highSpeed_; }
    // The three values of the GetTransferParams answer; the third is the stream
    // chunk size.
    uint32_t transferParam(size_t index) const { return index < 3 ? transferParams_[index] : 0; }
    uint16_t blockSize() const { return blockSize_; }
    uint16_t chunkSize() const { return chunkSize_; }

  private:
    // What one step of an upload procedure leaves to its caller.
    // kBasicSent: a frame is out and its answer awaited. kBasicDone: nothing is
    // left to send (the table ended, or a record the basic bootloader does not
    // know ended the upload) and no answer is awaited.
    enum BasicStep { kBasicSent = 0, kBasicDone = 2 };
    enum StreamStep { kStreamWait = 0, kStreamWaitLast = 1, kStreamDone = 2, kStreamAgain = 3 };
    enum DataStep { kDataGoOn = 0, kDataComplete = 2, kDataCheckDiffers = 3 };
    enum BlockPhase : uint32_t {
        kStartFirstBlock = 0,
        kSendChunks = 1,
        kAwaitCheckByte = 2,
        kAwaitConfirm = 3,
    };

    bool uploadRunning() const;

    // handshake.cpp: one handler per state that awaits a reply.
    int onIdentity(const uint8_t* frame);
    int onBootQuery(const uint8_t* frame);
    int onBootRequery(const uint8_t* frame);
    int onDeviceId(const uint8_t* frame);
    int onBootInfoReply(const uint8_t* frame);
    int onSpeedAck(const uint8_t* frame);
    int onTransferParams(const uint8_t* frame);
    int onDataIdentity(const uint8_t* frame);
    int onDataSpeedAck(const uint8_t* frame);
    int onBlockParams(const uint8_t* frame);
    void startCountdown(int target);
    void countdownTick();
    void enterRestarted();
    void enterSpeedSwitch();
    void enterDataSpeedSwitch();
    int reportBootInfo();
    int failConnection(uint32_t status, int nextState, int result);
    uint8_t isListedByImage(uint32_t deviceId) const;

    // firmware_upload.cpp
    bool imageFitsConnection() const;
    bool chunkSizeFits() const;
    void startBasicUpload();
    void startStreamedUpload();
    int stepBasicUpload();
    int stepStreamedUpload();
    void continueBasicUpload();
    void continueStreamedUpload();
    bool sendBasicRecord(const Record& record);
    bool sendSharedRecord(const Record& record, int ackState, int echoState);
    bool sendSyncRecord(const Record& record, int echoState);
    bool sendValueRecord(const Record& record, int ackState);
    bool sendDataRecord(const Record& record);
    void sendFixedRecord(uint8_t command, const Record& record, int ackState);
    void reportStep();
    void prepareStream(const Record& record);
    int sendNextStreamChunk(const Record& record);
    bool echoMatches(const uint8_t* frame) const;
    const uint8_t* payloadAt(uint32_t offset, size_t count) const;
    int onBasicAck(const uint8_t* frame);
    int onBasicEcho(const uint8_t* frame);
    int onStreamAck(const uint8_t* frame);
    int onStreamEcho(const uint8_t* frame);
    int onChunkAck(const uint8_t* frame);
    void finishUpload(uint32_t status);

    // data_transfer.cpp
    void beginDataTransfer();
    int stepDataTransfer(const uint8_t* reply);
    void openBlock();
    void sendBlockChunk();
    int checkBlock(const uint8_t* reply);
    int nextBlock();
    uint8_t blockCheckByte() const;
    int onBlockReply(const uint8_t* frame);
    // Takes the device type from an Identify answer and looks up its row.
    void identify(const uint8_t* frame);

    iNotificationListener& listener_;
    iSerialLink& link_;
    RequestFrames frames_;
    FrameTrace trace_;
    ReplyAssembler assembler_;
    int state_ = kStateInitial;
    BootInfo bootInfo_{};
    LoadedImage image_{};
    uint16_t deviceType_ = 0;
    const DeviceFacts* device_ = nullptr;  // the row of deviceType_; none for an unknown type

    // Handshake.
    int countdownTarget_ = kStateIdle;
    int countdown_ = 0;
    int handshakeTimeout_ = 0;
    bool highSpeed_ = false;
    uint8_t dataFileFlag_ = 0;
    uint32_t transferParams_[3] = {};
    uint16_t blockSize_ = 0;
    uint16_t chunkSize_ = 0;

    // Firmware record upload.
    uint32_t recordCursor_ = 0;
    uint32_t stepCounter_ = 0;
    uint32_t progressValue_ = 0;
    uint32_t lastReportedProgress_ = 0;
    uint32_t progressTotal_ = 0;
    uint8_t echoStore_[256] = {};
    uint8_t echoCount_ = 0;
    uint32_t chunkCount_ = 0;
    uint32_t chunksSent_ = 0;
    uint32_t chunkPosition_ = 0;

    // Data-file block transfer.
    uint32_t dataLength_ = 0;
    uint32_t blockCount_ = 0;
    uint32_t blockIndex_ = 0;
    uint32_t blockLength_ = 0;
    uint32_t blockRemaining_ = 0;
    uint32_t blockOffset_ = 0;
    uint32_t blockPhase_ = kStartFirstBlock;
};
