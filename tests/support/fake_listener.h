/*
 * Turns listener callbacks into small comparable values, appended to one vector that take() hands
 * over and empties. Expected sequences can be built with the same free functions the callbacks
 * use, except for file reports, which have no helper. Nothing here locks, so reporting and taking
 * must not overlap on different threads.
 */
#pragma once
// A notification listener that records every report in order, so that tests can
// compare the whole sequence the user would have seen.
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "app/contracts.h"

namespace fakes {

// Only Progress uses second; the other kinds set it to 0, which keeps equality meaningful for
// them.
struct Note {
    // The order must match kNames in operator<<, which is indexed by these values.
    enum Kind { File, Connection, Boot, Upload, Progress };
    Kind kind;
    uint32_t first;
    uint32_t second;

    bool operator==(const Note& other) const {
        return kind == other.kind && first == other.first && second == other.second;
    }
};

inline Note connectionStatus(uint32_t status) {
    return {Note::Connection, status, 0};
}
inline Note bootInfoStatus(uint32_t status) {
    return {Note::Boot, status, 0};
}
inline Note uploadStatus(uint32_t status) {
    return {Note::Upload, status, 0};
}
inline Note progress(uint32_t done, uint32_t total) {
    return {Note::Progress, done, total};
}

// Lets GoogleTest print readable notes on a mismatch: progress(10, 40) or upload(3).
inline std::ostream& operator<<(std::ostream& out, const Note& note) {
    static const char* const kNames[] = {"file", "connection", "bootInfo", "upload", "progress"};
    out << kNames[note.kind] << "(" << note.first;
    if (note.kind == Note::Progress) {
        out << ", " << note.second;
    }
    return out << ")";
}

class FakeListener : public iNotificationListener {
  public:
    void onFileStatus(uint32_t status) override { notes.push_back({Note::File, status, 0}); }
    void onConnectionStatus(uint32_t status) override { notes.push_back(connectionStatus(status)); }
    void onBootInfo(uint32_t status, const BootInfo& info) override {
        notes.push_back(bootInfoStatus(status));
        // The note holds only the status, so the details are kept here; take() does not reset
        // them.
        lastBootInfo = info;
    }
    void onUploadStatus(uint32_t status) override { notes.push_back(uploadStatus(status)); }
    void onProgress(uint32_t done, uint32_t total) override {
        notes.push_back(progress(done, total));
    }

    // The notes made since the last call; forgets them.
    std::vector<Note> take() { return std::exchange(notes, {}); }

    std::vector<Note> notes;
    BootInfo lastBootInfo{};
};

}  // namespace fakes
