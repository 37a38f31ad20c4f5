#pragma once
// The three interfaces through which the engine is driven and reports: the
// heartbeat's listener, the commands and the notifications. Slot order matters to
// nobody at run time, but it is kept as designed so that every implementation
// lists its operations in the same order.
#include <cstdint>

#include "engine/boot_info.h"
#include "util/wide_text.h"

// Receives the 200 ms tick. Called on the heartbeat thread with the heartbeat's
// lock held.
class iHeartBeatListener {
  public:
    virtual void onHeartBeat() = 0;

  protected:
    ~iHeartBeatListener() = default;
};

// Commands to the engine. Each one queues one message and returns at once; the
// outcome arrives later through iNotificationListener. Callable from any thread.
class iBootLoaderControl : public iHeartBeatListener {
  public:
    virtual void setFile(const WideChar* path) = 0;
    // port: COM number (1 = COM1); speedMode 2 = 115200 baud, anything else 9600;
    // dataFile 1 for a data file, 0 for a firmware image. Each travels as one byte.
    virtual void connect(uint32_t port, uint32_t speedMode, uint32_t dataFile) = 0;
    virtual void disconnect() = 0;
    virtual void startUpload() = 0;
    virtual void sendCommand6() = 0;
    virtual void sendCommand7() = 0;
    virtual ~iBootLoaderControl() = default;
};

// Engine reports. Called on the engine thread only.
class iNotificationListener {
  public:
    virtual void onFileStatus(uint32_t status) = 0;
    virtual void onConnectionStatus(uint32_t status) = 0;
    // info is valid only during the call; the receiver copies it.
    virtual void onBootInfo(uint32_t status, const BootInfo& info) = 0;
    virtual void onUploadStatus(uint32_t status) = 0;
    virtual void onProgress(uint32_t done, uint32_t total) = 0;
    virtual ~iNotificationListener() = default;
};
