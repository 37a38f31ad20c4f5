#include "app/app_model.h"

namespace {

// A status travels as one byte of the posted message.
uint32_t statusByte(uint32_t status) {
    return status & 0xFFu;
}

}  // namespace

// Nothing here holds the lock while posting or calling back: the dialog may be busy,
// and the engine must never wait for the user-interface thread under our lock.

void AppModel::onFileStatus(uint32_t status) {
    if (sender_ != nullptr) {
        sender_->sendUserMessage(kUserMsgFileStatus, statusByte(status));
    }
}

void AppModel::onConnectionStatus(uint32_t status) {
    if (sender_ != nullptr) {
        sender_->sendUserMessage(kUserMsgConnectionStatus, statusByte(status));
    }
}

void AppModel::onBootInfo(uint32_t /*status*/, const BootInfo& info) {
    // The dialog derives its text from bootMode, so the status is not passed on.
    {
        std::lock_guard<std::mutex> guard(lock_);
        latestBootInfo_ = info;
    }
    if (sender_ != nullptr) {
        sender_->sendUserMessage(kUserMsgBootInfo, 0);
    }
}

void AppModel::onUploadStatus(uint32_t status) {
    if (sender_ != nullptr) {
        sender_->sendUserMessage(kUserMsgUploadStatus, statusByte(status));
    }
}

void AppModel::onProgress(uint32_t done, uint32_t total) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        progressDone_ = done;
        progressTotal_ = total;
    }
    if (sender_ != nullptr) {
        sender_->sendUserMessage(kUserMsgProgress, 0);
    }
}

void AppModel::dispatchUserMessage(uint32_t code, uint32_t value) {
    switch (code) {
        case kUserMsgFileStatus:
            if (callback_ != nullptr) {
                callback_->showFileStatus(value);
            }
            break;
        case kUserMsgConnectionStatus:
            if (callback_ != nullptr) {
                callback_->showConnectionStatus(value);
            }
            break;
        case kUserMsgUploadStatus:
            if (callback_ != nullptr) {
                callback_->showUploadStatus(value);
            }
            break;
        case kUserMsgBootInfo: {
            {
                std::lock_guard<std::mutex> guard(lock_);
                shownBootInfo_ = latestBootInfo_;
            }
            if (callback_ != nullptr) {
                callback_->showBootInfo(value, shownBootInfo_);
            }
            break;
        }
        case kUserMsgProgress: {
            uint32_t done = 0;
            uint32_t total = 0;
            {
                std::lock_guard<std::mutex> guard(lock_);
                done = progressDone_;
                total = progressTotal_;
            }
            if (callback_ != nullptr) {
                callback_->showProgress(done, total);
            }
            break;
        }
        default:
            break;  // not one of ours
    }
}
