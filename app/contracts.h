#pragma once
// What the relay and the windows share: the hand-over to the user-interface
// thread and the window's callbacks. The engine's own interfaces come with it.
#include <cstdint>

#include "engine/boot_info.h"
#include "engine/engine_contracts.h"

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
