/*
 * Reduces each callback to an Event and appends it to a shared history under lock_, then wakes the
 * waiting test through changed_. Waits search the whole history, so a notification that arrived
 * before the wait began also counts. Call clear() before triggering an action whose status may
 * already have been recorded, or the older entry satisfies the wait.
 */
#pragma once
// Records the engine's notifications as they arrive on the engine thread and lets
// a test wait, with a generous deadline, until a condition holds.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/contracts.h"

class NotificationWaiter : public iNotificationListener {
  public:
    // For progress, a is the amount done and b the total; for the other kinds a is the status and
    // b stays 0. Only bootinfo fills info.
    struct Event {
        std::string kind;  // "file", "connection", "bootinfo", "upload", "progress"
        uint32_t a = 0;
        uint32_t b = 0;
        BootInfo info{};
    };

    void onFileStatus(uint32_t s) override { add({"file", s}); }
    void onConnectionStatus(uint32_t s) override { add({"connection", s}); }
    void onBootInfo(uint32_t s, const BootInfo& info) override { add({"bootinfo", s, 0, info}); }
    void onUploadStatus(uint32_t s) override { add({"upload", s}); }
    void onProgress(uint32_t done, uint32_t total) override { add({"progress", done, total}); }

    // Waits until some recorded event matches; false after the deadline.
    bool waitFor(const std::function<bool(const Event&)>& match,
                 std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(lock_);
        // The condition is checked before the first sleep and again after each wake-up. match runs
        // with lock_ held, so it must not call events(), statuses() or clear(), which take the
        // same non-recursive mutex.
        return changed_.wait_for(lock, deadline, [&] {
            for (const Event& e : events_) {
                if (match(e)) {
                    return true;
                }
            }
            return false;
        });
    }
    bool waitForStatus(const std::string& kind, uint32_t status) {
        return waitFor([&](const Event& e) { return e.kind == kind && e.a == status; });
    }

    // Waits until at least count events of kind have been recorded.
    bool waitForCount(const std::string& kind, size_t count,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, deadline, [&] {
            // Recounted from the start each time, so the count covers everything since the last
            // clear(), not since this call.
            size_t seen = 0;
            for (const Event& e : events_) {
                seen += e.kind == kind ? 1 : 0;
            }
            return seen >= count;
        });
    }

    std::vector<Event> events() {
        std::lock_guard<std::mutex> guard(lock_);
        // Returns a copy, so callers can iterate while the engine thread goes on adding.
        return events_;
    }
    std::vector<uint32_t> statuses(const std::string& kind) {
        std::vector<uint32_t> out;
        for (const Event& e : events()) {
            if (e.kind == kind) {
                out.push_back(e.a);
            }
        }
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        events_.clear();
    }

  private:
    void add(Event e) {
        std::lock_guard<std::mutex> guard(lock_);
        // Appending under the lock that the waits hold while checking means no event can slip in
        // between a failed check and the sleep.
        events_.push_back(std::move(e));
        changed_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};
