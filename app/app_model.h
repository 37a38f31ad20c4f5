#pragma once
// Bridges engine notifications (engine thread) to the user-interface thread: each
// notification becomes one user message through iWMUserSender, and the UI thread
// hands it back to dispatchUserMessage, which calls iMainDlgCallback. BootInfo and
// progress counts do not fit a message and are parked here under a short lock.
#include <cstdint>
#include <mutex>

#include "app/contracts.h"

// User message codes (first message parameter).
enum UserMessageCode : uint32_t {
    kUserMsgFileStatus = 10,
    kUserMsgConnectionStatus = 11,
    kUserMsgBootInfo = 12,
    kUserMsgUploadStatus = 13,
    kUserMsgProgress = 14,
};

class AppModel : public iNotificationListener {
  public:
    AppModel() = default;
    ~AppModel() override = default;

    void onFileStatus(uint32_t status) override;
    void onConnectionStatus(uint32_t status) override;
    void onBootInfo(uint32_t status, const BootInfo& info) override;
    void onUploadStatus(uint32_t status) override;
    void onProgress(uint32_t done, uint32_t total) override;

    // Called on the user-interface thread for each user message received.
    void dispatchUserMessage(uint32_t code, uint32_t value);

    // Set once before notifications can occur; the callback is cleared at shutdown
    // on the user-interface thread.
    void setSender(iWMUserSender* sender) { sender_ = sender; }
    void setCallback(iMainDlgCallback* callback) { callback_ = callback; }

  private:
    std::mutex lock_;
    uint32_t progressDone_ = 0;
    uint32_t progressTotal_ = 0;
    BootInfo latestBootInfo_{};
    BootInfo shownBootInfo_{};
    iWMUserSender* sender_ = nullptr;
    iMainDlgCallback* callback_ = nullptr;
};
