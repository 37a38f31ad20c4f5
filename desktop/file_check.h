#pragma once
// Reads and checks a chosen file on a thread of its own, so that the window keeps
// answering while a large file is read (the whole file is loaded to judge it).
// The verdict comes back through a queued call on the window's thread.
#include <QObject>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/checked_file.h"

// Examines the file at a path as the engine takes it; tests put their own in place.
using FileExaminer = std::function<FileExamination(const std::u16string& path)>;

// The file to check, by the names the window, the engine and the system know it by.
struct FileToCheck {
    std::string shownName;
    std::u16string enginePath;
    std::string systemName;  // the bytes open() takes
};

class FileCheck : public QObject {
    Q_OBJECT

  public:
    explicit FileCheck(FileExaminer examiner, QObject* parent = nullptr);
    ~FileCheck() override;  // waits for a check still running

    // Starts checking; false (and nothing started) while a check still runs.
    bool start(const FileToCheck& file);
    bool running() const { return running_; }

  signals:
    // The loaded image is dropped on the checking thread (the engine loads its own copy).
    void finished(const CheckedFile& verdict);

  private:
    Q_INVOKABLE void deliver();

    FileExaminer examiner_;
    std::thread worker_;
    bool running_ = false;  // this object's thread only
    std::mutex lock_;
    CheckedFile verdict_;  // under lock_, from the worker to deliver()
};
