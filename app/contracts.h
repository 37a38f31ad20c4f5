#pragma once
// The five interfaces through which the running objects know each other.
// Slot order matters to nobody at run time, but it is kept as designed so that
// every implementation lists its operations in the same order.
#include <cstdint>

#include "app/boot_info.h"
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

// Hands one notification over to the user-interface thread (the dialog posts
// WM_USER; the terminal front end queues it). Called on the engine thread.
class iWMUserSender {
  public:
    virtual bool sendUserMessage(uint32_t code, uint32_t value) = 0;

  protected:
    ~iWMUserSender() = default;
};

// What the relay calls on the user-interface thread.
class iMainDlgCallback {
  public:
    virtual void showFileStatus(uint32_t status) = 0;
    virtual void showConnectionStatus(uint32_t status) = 0;
    virtual void showBootInfo(uint32_t value, const BootInfo& info) = 0;
    virtual void showUploadStatus(uint32_t status) = 0;
    virtual void showProgress(uint32_t done, uint32_t total) = 0;
    virtual ~iMainDlgCallback() = default;
};
