// The record from two threads at once, as in a session: frames on the engine
// thread, statuses and reports on the front end's. Run under TSan to see the lock.
#include <gtest/gtest.h>

#include <thread>

#include "app/session_record.h"
#include "engine/status_codes.h"

namespace {

TEST(SessionRecordTest, CountsEveryFrameOnceWhileTheFrontEndReads) {
    SessionRecord record;
    constexpr uint32_t kFrames = 5000;
    std::thread engine([&record] {
        for (uint32_t i = 0; i < kFrames; ++i) {
            const uint8_t frame[] = {0xAA, 0x02, static_cast<uint8_t>(i >> 8),
                                     static_cast<uint8_t>(i & 0xFF)};
            record.noteFrame(TraceDirection::Sent, frame, sizeof frame, 115200);
        }
    });
    for (int i = 0; i < 200; ++i) {
        record.noteStatus(StatusLine::Upload, kStatusUploadFinished);
        (void)record.snapshot();
    }
    engine.join();
    const SessionRecord::Snapshot snapshot = record.snapshot();
    EXPECT_EQ(snapshot.firstFrames.size(), SessionRecord::kHeadFrames);
    EXPECT_EQ(snapshot.lastFrames.size(), SessionRecord::kTailFrames);
    EXPECT_EQ(snapshot.firstFrames.size() + snapshot.framesLeftOut + snapshot.lastFrames.size(),
              kFrames);
    EXPECT_EQ(snapshot.lastFrames.back().bytes[3], (kFrames - 1) & 0xFF);
    EXPECT_EQ(snapshot.events.size(), 200u);
}

}  // namespace
