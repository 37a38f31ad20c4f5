// The engine's drive in the browser against the simulated device: every command,
// tick and piece of received bytes goes straight to the dispatcher, the host's port
// carries the frames, and an upload reaches the device whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/status_codes.h"
#include "engine/web/web_drive.h"
#include "sim/image_builder.h"
#include "sim_host.h"
#include "support/fake_listener.h"
#include "util/utf.h"
#include "web/chosen_file.h"
#include "web_test_files.h"

namespace {

using fakes::Note;
using webtest::SimHost;

constexpr uint32_t kSpeedMode9600 = 1;
constexpr uint32_t kSpeedMode115200 = 2;

bool hasNote(const std::vector<Note>& notes, const Note& wanted) {
    return std::find(notes.begin(), notes.end(), wanted) != notes.end();
}

size_t countOf(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

struct DriveRig {
    explicit DriveRig(const sim::DeviceConfig& config) : host(config), drive(listener, host) {}

    void choose(const std::vector<uint8_t>& file) {
        const std::string path = files.store(file.data(), file.size());
        ASSERT_FALSE(path.empty());
        drive.setFile(fromUtf8(path).c_str());
    }
    void run(size_t piece, const Note& until) {
        webtest::exchange(drive, host, piece, 40, [&] { return hasNote(listener.notes, until); });
    }

    fakes::FakeListener listener;
    SimHost host;
    WebDrive drive;
    webtest::ScratchFolder folder;
    ChosenFile files{folder.path()};
};

struct UploadCase {
    const char* name;
    webtest::UploadFile upload;
    uint32_t speedMode;
    size_t piece;  // bytes the reader loop hands over at a time
};

TEST(WebDriveTest, UploadsReachTheDeviceWhole) {
    const UploadCase cases[] = {
        {"basic firmware at 9600, byte by byte", webtest::basicFirmware(), kSpeedMode9600, 1},
        {"streamed firmware, connected at 9600", webtest::streamedFirmware(), kSpeedMode9600, 7},
        {"streamed firmware at 115200", webtest::streamedFirmware(115200), kSpeedMode115200, 64},
        {"data file", webtest::dataFile(), kSpeedMode9600, 31},
        {"data file, long pieces", webtest::dataFile(), kSpeedMode9600, 100},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        DriveRig rig(c.upload.device);
        rig.choose(c.upload.file);
        rig.drive.connect(1, c.speedMode, c.upload.dataFile ? 1 : 0);
        webtest::exchange(rig.drive, rig.host, c.piece, 40,
                          [&] { return rig.drive.dispatcher().ready(); });
        ASSERT_TRUE(rig.drive.dispatcher().ready());
        // The port opened at the chosen speed and the device had its settling time
        // before the first frame.
        const std::vector<std::string> opening(rig.host.calls.begin(), rig.host.calls.begin() + 3);
        EXPECT_EQ(opening, (std::vector<std::string>{
                               c.speedMode == kSpeedMode115200 ? "open 115200" : "open 9600",
                               "sleep 500", "write"}));

        rig.drive.startUpload();
        rig.run(c.piece, fakes::uploadStatus(kStatusUploadFinished));
        ASSERT_TRUE(hasNote(rig.listener.notes, fakes::uploadStatus(kStatusUploadFinished)));
        EXPECT_TRUE(c.upload.deviceHolds(rig.host.device.content()));
        EXPECT_EQ(rig.host.device.content().rejectedFrames, 0u);
        EXPECT_EQ(rig.host.device.content().garbledBytes, 0u);

        rig.drive.disconnect();
        EXPECT_EQ(rig.host.calls.back(), "close");
        EXPECT_FALSE(rig.host.open);
        EXPECT_EQ(rig.listener.notes.back(), fakes::connectionStatus(kStatusConnectionClosed));
    }
}

TEST(WebDriveTest, StreamedDeviceIsFollowedToTheHighSpeed) {
    const webtest::UploadFile upload = webtest::streamedFirmware();
    DriveRig rig(upload.device);
    rig.choose(upload.file);
    rig.drive.connect(1, kSpeedMode9600, 0);
    webtest::exchange(rig.drive, rig.host, 16, 40, [&] { return rig.drive.dispatcher().ready(); });
    ASSERT_TRUE(rig.drive.dispatcher().ready());
    // The speed change reopens the page's port; frames before it went at 9600,
    // every frame after it at 115200.
    EXPECT_EQ(countOf(rig.host.calls, "speed 115200"), 1u);
    bool sawHighSpeed = false;
    for (const sim::ReceivedFrame& frame : rig.host.device.content().frames) {
        sawHighSpeed = sawHighSpeed || frame.baud == 115200;
        EXPECT_EQ(frame.baud, sawHighSpeed ? 115200u : 9600u);
    }
    EXPECT_TRUE(sawHighSpeed);
}

TEST(WebDriveTest, PortThatDoesNotOpenIsReportedAndNothingIsWritten) {
    const webtest::UploadFile upload = webtest::basicFirmware();
    DriveRig rig(upload.device);
    rig.host.refusal = {PortOpenFailure::InUse, "Failed to open serial port."};
    rig.drive.connect(1, kSpeedMode9600, 0);
    EXPECT_EQ(rig.listener.take(),
              (std::vector<Note>{fakes::connectionStatus(kStatusOpeningPort),
                                 fakes::connectionStatus(kStatusCannotOpenPort)}));
    EXPECT_EQ(rig.host.calls, std::vector<std::string>{"open 9600"});
    EXPECT_EQ(rig.drive.link().lastOpen().failure, PortOpenFailure::InUse);
    EXPECT_EQ(rig.drive.link().lastOpen().error, "Failed to open serial port.");
    EXPECT_FALSE(rig.drive.dispatcher().portOpen());

    // The next attempt opens.
    rig.host.refusal = {};
    rig.drive.connect(1, kSpeedMode9600, 0);
    EXPECT_TRUE(rig.drive.dispatcher().portOpen());
    EXPECT_EQ(rig.drive.link().lastOpen().failure, PortOpenFailure::None);
}

TEST(WebDriveTest, LostPortIsWrittenNoMoreAndTheUserCanDisconnect) {
    const webtest::UploadFile upload = webtest::streamedFirmware();
    DriveRig rig(upload.device);
    rig.choose(upload.file);
    rig.drive.connect(1, kSpeedMode9600, 0);
    webtest::exchange(rig.drive, rig.host, 16, 40, [&] { return rig.drive.dispatcher().ready(); });
    ASSERT_TRUE(rig.drive.dispatcher().ready());
    rig.drive.startUpload();
    // Part of the upload, then the adapter is pulled.
    webtest::exchange(rig.drive, rig.host, 16, 0,
                      [&] { return rig.host.device.content().streamChunkSizes.size() >= 2; });
    rig.drive.portLost();
    const size_t writesBefore = rig.host.writes;
    // A reply the page read just before the port failed still reaches the engine,
    // which would answer it with the next chunk: nothing goes to the lost port.
    ASSERT_FALSE(rig.host.pending.empty());
    const std::vector<uint8_t> lastReply = std::exchange(rig.host.pending, {});
    rig.drive.received(lastReply.data(), lastReply.size());
    for (int tick = 0; tick < 100; ++tick) {
        rig.drive.onHeartBeat();
    }
    EXPECT_EQ(rig.host.writes, writesBefore);
    EXPECT_TRUE(rig.drive.link().lost());
    EXPECT_FALSE(hasNote(rig.listener.notes, fakes::uploadStatus(kStatusUploadFinished)));

    rig.drive.disconnect();
    EXPECT_EQ(rig.host.calls.back(), "close");
    EXPECT_FALSE(rig.drive.link().lost());
    EXPECT_FALSE(rig.drive.dispatcher().portOpen());
    EXPECT_EQ(rig.listener.notes.back(), fakes::connectionStatus(kStatusConnectionClosed));
}

TEST(WebDriveTest, ReceivedBytesAreDroppedOnceTheConnectionHasEnded) {
    const webtest::UploadFile upload = webtest::basicFirmware();
    DriveRig rig(upload.device);
    rig.drive.connect(1, kSpeedMode9600, 0);
    rig.drive.disconnect();
    rig.listener.take();
    // An identity reply that arrives late changes nothing and writes nothing.
    const std::vector<uint8_t> late = {0x55, 0x06, 0x01, 0x00, 0x02, 0x00, 0x01};
    const size_t writesBefore = rig.host.writes;
    rig.drive.received(late.data(), late.size());
    EXPECT_TRUE(rig.listener.notes.empty());
    EXPECT_EQ(rig.host.writes, writesBefore);
}

}  // namespace
