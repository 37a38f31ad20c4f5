#pragma once
// The real engine (CommControl over openSerialDevice) with a heartbeat and a queue
// of its notifications, as a front end holds it. The soak and the idle-cost
// benchmark drive it; the device path can change between connections.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/contracts.h"
#include "app/heart_beat.h"
#include "engine/comm_control.h"

namespace bench {

struct Note {
    enum Kind { File, Connection, Boot, Upload, Progress };
    Kind kind;
    uint32_t status;  // the status code; for Progress the done count
    uint32_t total;   // Progress only
};

class NoteQueue : public iNotificationListener {
  public:
    void onFileStatus(uint32_t status) override { push({Note::File, status, 0}); }
    void onConnectionStatus(uint32_t status) override { push({Note::Connection, status, 0}); }
    void onBootInfo(uint32_t status, const BootInfo&) override { push({Note::Boot, status, 0}); }
    void onUploadStatus(uint32_t status) override { push({Note::Upload, status, 0}); }
    void onProgress(uint32_t done, uint32_t total) override { push({Note::Progress, done, total}); }

    // The next notification, or false when none came within wait.
    bool next(Note& note, std::chrono::milliseconds wait);
    void clear();

  private:
    void push(const Note& note);

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Note> notes_;
};

class EngineRig {
  public:
    // tickPeriod: the heartbeat's period; the product's own HeartBeat (200 ms) when
    // it is that, a faster ticker of the rig's own otherwise.
    explicit EngineRig(std::chrono::milliseconds tickPeriod);
    ~EngineRig();
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // The device the next connect opens.
    void setDevicePath(const std::string& path);
    CommControl& engine() { return *engine_; }
    NoteQueue& notes() { return notes_; }

  private:
    void tickUntilStopped(std::chrono::milliseconds period);

    std::mutex pathLock_;
    std::string devicePath_;
    NoteQueue notes_;
    std::unique_ptr<CommControl> engine_;
    HeartBeat heartBeat_;
    bool productHeartBeat_ = false;
    std::mutex tickLock_;
    std::condition_variable tickStop_;
    bool stopTicking_ = false;
    std::thread ticker_;
};

}  // namespace bench
