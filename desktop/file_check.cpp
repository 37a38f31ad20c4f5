#include "desktop/file_check.h"

FileCheck::FileCheck(FileExaminer examiner, QObject* parent)
    : QObject(parent), examiner_(std::move(examiner)) {}

FileCheck::~FileCheck() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool FileCheck::start(const std::u16string& path) {
    if (running_) {
        return false;
    }
    if (worker_.joinable()) {
        worker_.join();  // the last one has delivered: it has ended or is ending
    }
    running_ = true;
    worker_ = std::thread([this, path] {
        FileExamination examination = examiner_(path);
        const BasicEarlyStop basicStop = examination.image.kind == kKindFirmware
                                             ? basicEarlyStop(examination.image)
                                             : BasicEarlyStop();
        examination.image = LoadedImage();
        {
            std::lock_guard<std::mutex> guard(lock_);
            verdict_.examination = std::move(examination);
            verdict_.basicStop = basicStop;
        }
        // Queued: deliver() runs on this object's thread. If the object is
        // destroyed first, its destructor has waited for this thread and Qt
        // drops the call.
        QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
    });
    return true;
}

void FileCheck::deliver() {
    FileCheckResult verdict;
    {
        std::lock_guard<std::mutex> guard(lock_);
        verdict = std::move(verdict_);
    }
    running_ = false;
    emit finished(verdict);
}
