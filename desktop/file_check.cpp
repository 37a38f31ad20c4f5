#include "desktop/file_check.h"

FileCheck::FileCheck(FileExaminer examiner, QObject* parent)
    : QObject(parent), examiner_(std::move(examiner)) {}

FileCheck::~FileCheck() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool FileCheck::start(const FileToCheck& file) {
    if (running_) {
        return false;
    }
    if (worker_.joinable()) {
        worker_.join();  // the last one has delivered: it has ended or is ending
    }
    running_ = true;
    worker_ = std::thread([this, file] {
        FileExamination examination = examiner_(file.enginePath);
        // What the system says about the file matters only when it was not read.
        const FileFacts facts =
            examination.header == HeaderCheck::Ok ? FileFacts() : fileFactsOf(file.systemName);
        CheckedFile verdict =
            checkedFile(file.shownName, file.enginePath, std::move(examination), facts);
        {
            std::lock_guard<std::mutex> guard(lock_);
            verdict_ = std::move(verdict);
        }
        // Queued: deliver() runs on this object's thread. If the object is
        // destroyed first, its destructor has waited for this thread and Qt
        // drops the call.
        QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
    });
    return true;
}

void FileCheck::deliver() {
    CheckedFile verdict;
    {
        std::lock_guard<std::mutex> guard(lock_);
        verdict = std::move(verdict_);
    }
    running_ = false;
    emit finished(verdict);
}
