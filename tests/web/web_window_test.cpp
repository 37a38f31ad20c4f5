// The page's window as the engine's session decides it, against the simulated
// device: the four steps, what each status line says, the lines below them, and
// which controls the page may offer at each moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/front_end_texts.h"
#include "app/silence_watch.h"
#include "engine/status_codes.h"
#include "sim_host.h"
#include "util/sha256.h"
#include "util/utf.h"
#include "web/chosen_file.h"
#include "web/web_session.h"
#include "web_test_files.h"

namespace {

// The page's heartbeat, and the ticks without an answer during an upload before
// the window says so.
constexpr uint64_t kTickMs = 200;
constexpr uint64_t kSilenceTicks = SilenceWatch::kQuietLimitMs / kTickMs;

using webtest::SimHost;

// Checks the window's state after each user action and device reply, comparing steps, texts and
// enabled controls. In most tests a WindowRig joins a WebSession to the simulated port: actions go
// in through the session's window, replies come back through its drive, and the resulting state is
// read from the window or from the copies a RecordingView keeps. Session ticks, which measure
// silence, are given by the test separately from the drive's ticks inside exchange(). The last
// test uses a WebWindow with an engine that does nothing and calls the notifications itself.
std::string statusText(uint32_t status) {
    return toUtf8(statusMessage(status));
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Keeps a copy of each state it is shown, in order. The last entry is what the page would display
// now, and an unchanged count proves that nothing was shown again.
class RecordingView : public iWindowView {
  public:
    void show(const WindowState& state) override { states.push_back(state); }
    std::vector<WindowState> states;
};

struct WindowRig {
    explicit WindowRig(const sim::DeviceConfig& config) : host(config) {}

    const WindowState& state() { return session.window().state(); }
    void choose(const std::string& name, const std::vector<uint8_t>& bytes) {
        session.chooseFile(name, bytes.data(), bytes.size());
    }
    // Lets the device answer until the window reaches step (or nothing more happens).
    void runUntilStep(int step) {
        webtest::exchange(session.drive(), host, 32, 40,
                          [&] { return stepNumber(state().step) == step; });
    }
    // Connects at 9600 and lets the device answer until step 3.
    void connectAt9600() {
        session.window().connect(false);
        runUntilStep(3);
    }
    // Starts the upload and lets the device answer until step 4.
    void uploadToTheEnd() {
        session.upload();
        runUntilStep(4);
    }

    webtest::ScratchFolder folder;
    SimHost host;
    RecordingView view;
    // The page's clock, moved on by each heartbeat.
    void tick() {
        nowMs += kTickMs;
        session.tick();
    }
    uint64_t nowMs = 0;
    WebSession session{host, view, [this] { return nowMs; }, folder.path()};
};

TEST(WebWindowTest, RefusedFileStaysAtStepOneWithItsReason) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string verdict;
    };
    std::vector<uint8_t> truncated = webtest::basicFirmware().file;
    truncated.resize(20);
    const Case cases[] = {
        {"notes.txt",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
         toUtf8(kNotValidFileText)},
        {"cut.bin", truncated, toUtf8(kNotValidFileText)},
        {"empty.bin", {}, toUtf8(kNotValidFileText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig rig(webtest::basicFirmware().device);
        rig.choose(c.name, c.bytes);
        EXPECT_EQ(rig.state().step, Step::SelectFile);
        EXPECT_TRUE(rig.state().enabled.openFile);
        EXPECT_FALSE(rig.state().enabled.connect);
        EXPECT_EQ(rig.state().fileStatus, c.verdict);
        EXPECT_TRUE(contains(rig.state().fileDetail, c.name)) << rig.state().fileDetail;
        // Connect is not offered, and pressing it anyway opens nothing.
        rig.session.window().connect(false);
        EXPECT_TRUE(rig.host.calls.empty());
    }
}

struct UploadCase {
    const char* name;
    webtest::UploadFile upload;
    // Must agree with the speed the case's device starts at, since it decides the speed the port
    // is opened with.
    bool use115200;
    std::string fileVerdict;
};

TEST(WebWindowTest, UploadWalksTheFourSteps) {
    const UploadCase cases[] = {
        {"basic firmware at 9600", webtest::basicFirmware(), false, firmwareText(1, 0x01030007)},
        {"streamed firmware at 115200", webtest::streamedFirmware(115200), true,
         firmwareText(2, 0x01040002)},
        {"data file", webtest::dataFile(), false, kDataFileValidatedText},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig rig(c.upload.device);
        rig.choose("upload.bin", c.upload.file);
        EXPECT_EQ(rig.state().step, Step::Connect);
        EXPECT_EQ(rig.state().fileStatus, c.fileVerdict);
        EXPECT_EQ(rig.state().fileDetail, "");
        EXPECT_TRUE(rig.state().enabled.connect && rig.state().enabled.speed &&
                    rig.state().enabled.disconnect);
        EXPECT_FALSE(rig.state().enabled.openFile || rig.state().enabled.upload);

        rig.session.window().connect(c.use115200);
        EXPECT_EQ(rig.host.calls.front(), c.use115200 ? "open 115200" : "open 9600");
        rig.runUntilStep(3);
        ASSERT_EQ(rig.state().step, Step::Upload);
        EXPECT_EQ(rig.state().connectionStatus,
                  statusText(c.upload.dataFile ? kStatusReadyForDataFile : kStatusReadyToUpload));
        EXPECT_TRUE(rig.state().enabled.upload);
        EXPECT_FALSE(rig.state().enabled.connect);

        rig.session.upload();
        EXPECT_TRUE(rig.view.states.back().uploadRunning);
        rig.runUntilStep(4);
        ASSERT_EQ(rig.state().step, Step::Finished);
        EXPECT_EQ(rig.state().uploadStatus, statusText(kStatusUploadFinished));
        EXPECT_FALSE(rig.state().uploadRunning);
        EXPECT_TRUE(rig.state().progress.shown);
        EXPECT_GT(rig.state().progress.total, 0u);
        EXPECT_EQ(rig.state().progress.done, rig.state().progress.total);
        EXPECT_TRUE(rig.state().enabled.finish);
        EXPECT_TRUE(c.upload.deviceHolds(rig.host.device.content()));

        rig.session.window().finish();
        EXPECT_EQ(rig.state().connectionStatus, statusText(kStatusConnectionClosed));
        EXPECT_FALSE(rig.host.open);
    }
}

TEST(WebWindowTest, PortThatDoesNotOpenIsExplainedBelowStepTwo) {
    struct Case {
        PortOpenFailure failure;
        std::string reason;  // a part of the explanation that only this failure gives
    };
    const Case cases[] = {
        {PortOpenFailure::InUse, "Another program may hold the port"},
        {PortOpenFailure::Other, "Another program may hold the port"},
        {PortOpenFailure::NotFound, "no longer there"},
        {PortOpenFailure::PermissionDenied, "not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const webtest::UploadFile upload = webtest::basicFirmware();
        WindowRig rig(upload.device);
        rig.choose("basic.bin", upload.file);
        rig.host.refusal = {c.failure, "Failed to open serial port."};
        rig.session.window().connect(false);
        EXPECT_EQ(rig.state().step, Step::Connect);
        EXPECT_EQ(rig.state().connectionStatus, statusText(kStatusCannotOpenPort));
        EXPECT_TRUE(contains(rig.state().portDetail, c.reason)) << rig.state().portDetail;
        EXPECT_TRUE(contains(rig.state().portDetail, "Failed to open serial port."));
        EXPECT_TRUE(rig.state().enabled.connect);

        // The next Connect clears the explanation and goes on.
        rig.host.refusal = {};
        rig.session.window().connect(false);
        EXPECT_EQ(rig.state().portDetail, "");
        rig.runUntilStep(3);
        EXPECT_EQ(rig.state().step, Step::Upload);
    }
}

TEST(WebWindowTest, UsbAdapterThatDoesNotOpenIsExplainedInItsOwnTerms) {
    struct Case {
        PortOpenFailure failure;
        std::string error;   // what the page's USB port reported
        std::string reason;  // a part of the explanation that only this failure gives
    };
    const Case cases[] = {
        {PortOpenFailure::InUse, "Unable to claim interface.", "on Android, close apps"},
        {PortOpenFailure::PermissionDenied, "Access denied.", "access to the USB device"},
        {PortOpenFailure::NotFound, "The device was disconnected.", "OTG cable"},
        {PortOpenFailure::Other, "No driver for the USB adapter 0403:1234.", "no driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const webtest::UploadFile upload = webtest::basicFirmware();
        WindowRig rig(upload.device);
        rig.choose("basic.bin", upload.file);
        rig.session.portOverUsb(true);
        rig.host.refusal = {c.failure, c.error};
        rig.session.window().connect(false);
        EXPECT_EQ(rig.state().connectionStatus, statusText(kStatusCannotOpenPort));
        EXPECT_TRUE(contains(rig.state().portDetail, c.reason)) << rig.state().portDetail;
        EXPECT_TRUE(contains(rig.state().portDetail, c.error));
        EXPECT_FALSE(contains(rig.state().portDetail, "Another program may hold the port"));

        // Back on the browser's serial port, the browser's words come back.
        rig.session.portOverUsb(false);
        rig.session.window().connect(false);
        EXPECT_FALSE(contains(rig.state().portDetail, c.reason)) << rig.state().portDetail;
    }
}

TEST(WebWindowTest, LostPortDuringTheUploadGoesBackToStepTwo) {
    const webtest::UploadFile upload = webtest::streamedFirmware();
    WindowRig rig(upload.device);
    rig.choose("stream.bin", upload.file);
    rig.connectAt9600();
    ASSERT_EQ(rig.state().step, Step::Upload);
    rig.session.upload();
    webtest::exchange(rig.session.drive(), rig.host, 32, 0,
                      [&] { return rig.host.device.content().streamChunkSizes.size() >= 1; });
    ASSERT_TRUE(rig.state().uploadRunning);

    rig.host.pending.clear();
    rig.session.portLost();
    EXPECT_EQ(rig.state().step, Step::Connect);
    // The words every front end says, and the browser's own about choosing the port.
    const std::string& lost = rig.state().portDetail;
    EXPECT_EQ(lost.rfind("The serial port went away during the upload: ", 0), 0u) << lost;
    EXPECT_TRUE(contains(lost, "Plug the cable in again, then connect and upload again.")) << lost;
    EXPECT_TRUE(contains(lost, "Connect asks for the port again.")) << lost;
    EXPECT_FALSE(rig.state().uploadRunning);
    EXPECT_TRUE(rig.state().enabled.connect);
    EXPECT_FALSE(rig.host.open);
    EXPECT_NE(rig.state().uploadStatus, statusText(kStatusUploadFinished));

    // Plugged in again (the device still listens at the speed it was moved to): a new
    // connection reaches step 3 and the upload completes.
    rig.session.window().connect(true);
    EXPECT_EQ(rig.state().portDetail, "");
    rig.runUntilStep(3);
    ASSERT_EQ(rig.state().step, Step::Upload);
    rig.uploadToTheEnd();
    EXPECT_EQ(rig.state().uploadStatus, statusText(kStatusUploadFinished));
}

TEST(WebWindowTest, LostPortNoticeWithoutAnOpenPortChangesNothing) {
    const webtest::UploadFile upload = webtest::basicFirmware();
    WindowRig rig(upload.device);
    rig.choose("basic.bin", upload.file);
    const size_t shown = rig.view.states.size();
    rig.session.portLost();
    // Comparing the count catches even a repeated display of an identical state, which comparing
    // the texts would miss.
    EXPECT_EQ(rig.view.states.size(), shown);
    EXPECT_EQ(rig.state().portDetail, "");
    EXPECT_TRUE(rig.host.calls.empty());
}

}  // namespace

namespace {

TEST(WebWindowTest, SilentDeviceDuringTheUploadIsPointedOutAfterTenSeconds) {
    webtest::UploadFile upload = webtest::streamedFirmware();
    // Silent once a few stream chunks have gone (after the handshake's frames).
    upload.device.faults.silentFromFrame = 14;
    WindowRig rig(upload.device);
    rig.choose("stream.bin", upload.file);
    rig.connectAt9600();
    ASSERT_EQ(rig.state().step, Step::Upload);
    rig.session.upload();
    webtest::exchange(rig.session.drive(), rig.host, 32, 0, [] { return false; });
    ASSERT_TRUE(rig.state().uploadRunning);
    ASSERT_TRUE(rig.host.pending.empty());

    // 200 ms ticks: nothing at 49, the hint at the 50th, and only once.
    for (uint64_t tick = 1; tick < kSilenceTicks; ++tick) {
        rig.tick();
    }
    EXPECT_EQ(rig.state().uploadDetail, "");
    EXPECT_FALSE(rig.state().enabled.disconnect);
    rig.tick();
    const std::string hint = rig.state().uploadDetail;
    EXPECT_TRUE(contains(hint, "has not answered for 10 seconds")) << hint;
    // The frame named is the one written last, which the device left unanswered.
    std::string lastWritten;
    for (size_t i = 0; i < std::min<size_t>(rig.host.lastWrite.size(), 16); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", i == 0 ? "" : " ", rig.host.lastWrite[i]);
        lastWritten += hex;
    }
    EXPECT_TRUE(contains(hint, "(" + lastWritten + ")")) << hint;
    EXPECT_FALSE(rig.host.device.content().frames.back().answered);
    EXPECT_TRUE(contains(hint, "at 115200 baud")) << hint;
    EXPECT_TRUE(rig.state().enabled.disconnect);
    EXPECT_TRUE(rig.state().uploadRunning);
    const size_t shown = rig.view.states.size();
    for (int tick = 0; tick < 20; ++tick) {
        rig.tick();
    }
    EXPECT_EQ(rig.view.states.size(), shown);

    // Disconnect ends it and leads back to step 2.
    rig.session.window().disconnect();
    EXPECT_EQ(rig.state().step, Step::Connect);
    EXPECT_EQ(rig.state().uploadDetail, "");
    EXPECT_FALSE(rig.state().uploadRunning);
    EXPECT_EQ(rig.state().connectionStatus, statusText(kStatusConnectionClosed));
    EXPECT_FALSE(rig.host.open);
}

TEST(WebWindowTest, DeviceThatAnswersAgainTakesTheSilenceHintBack) {
    const webtest::UploadFile upload = webtest::basicFirmware();
    WindowRig rig(upload.device);
    rig.choose("basic.bin", upload.file);
    rig.connectAt9600();
    rig.session.upload();
    // The first record's answer is held back for ten seconds.
    std::vector<uint8_t> held;
    held.swap(rig.host.pending);
    ASSERT_FALSE(held.empty());
    for (uint64_t tick = 0; tick < kSilenceTicks; ++tick) {
        rig.tick();
    }
    ASSERT_NE(rig.state().uploadDetail, "");
    rig.session.drive().received(held.data(), held.size());
    EXPECT_EQ(rig.state().uploadDetail, "");
    EXPECT_FALSE(rig.state().enabled.disconnect);
    rig.runUntilStep(4);
    EXPECT_EQ(rig.state().uploadStatus, statusText(kStatusUploadFinished));
}

}  // namespace

namespace {

// The window alone, its engine a stand-in: the engine's notifications come from the test.
class IdleEngine : public iBootLoaderControl {
  public:
    void onHeartBeat() override {}
    void setFile(const WideChar* /*path*/) override {}
    void connect(uint32_t /*port*/, uint32_t /*speedMode*/, uint32_t /*dataFile*/) override {}
    void disconnect() override {}
    void startUpload() override {}
    void sendCommand6() override {}
    void sendCommand7() override {}
};

// A line that tells nothing.
class QuietLine : public iLineFacts {
  public:
    PortNotice openFailure() const override { return {}; }
    PortNotice sharedUse() const override { return {}; }
    ExchangeFacts exchange() const override { return {}; }
};

// A basic upload that stopped at a type it does not know, with records it could
// send after it, says below "Upload finished." how many were not sent; the
// streamed upload and a combined image's streamed part say nothing.
TEST(WebWindowTest, ABasicUploadThatStoppedEarlySaysWhatWasNotSent) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint16_t>> records;  // type, length
        uint32_t deviceId;
        std::string note;
    };
    const std::vector<std::pair<uint8_t, uint16_t>> typeTwelve = {
        {1, 1}, {6, 0}, {12, 0}, {1, 1}, {6, 0}};
    const Case cases[] = {
        {"basic upload, type 12 then two records", typeTwelve, 0x00010007,
         "The upload stopped at record 3 (type 12), a type this device's upload does not "
         "know: the 2 records after it were not sent."},
        {"streamed upload of the same image", typeTwelve, 0x00020001, ""},
        {"basic upload, combined image", {{1, 1}, {8, 0}, {9, 0}, {1, 1}}, 0x00010007, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        webtest::ScratchFolder folder;
        ChosenFile chosen(folder.path());
        sim::FirmwareImageBuilder image;
        image.productCode(1).version(1).deviceId(0x00010007).deviceId(0x00020001);
        for (const auto& [type, length] : c.records) {
            image.record({type, 0, length, 0});
        }
        image.appendPayload(std::vector<uint8_t>(16, 0x11));
        const std::vector<uint8_t> bytes = image.build();
        IdleEngine engine;
        RecordingView view;
        QuietLine line;
        WindowModel window(engine, line, view);
        const std::string path = chosen.store(bytes.data(), bytes.size());
        window.fileChecked(checkedFile("image.bin", fromUtf8(path), examineUploadFile(path), {}));
        ASSERT_EQ(window.state().step, Step::Connect) << window.state().fileDetail;
        BootInfo info;
        info.deviceId = c.deviceId;
        info.bootMode = 3;
        info.compatible = 1;
        window.showBootInfo(kStatusReadyToUpload, info);
        ASSERT_EQ(window.state().step, Step::Upload);
        window.upload(0);
        window.showProgress(2, 2);
        EXPECT_EQ(window.state().uploadDetail, "");
        window.showUploadStatus(kStatusUploadFinished);
        EXPECT_EQ(window.state().uploadDetail, c.note);
        EXPECT_EQ(window.state().uploadStatus, statusText(kStatusUploadFinished));
        EXPECT_EQ(window.state().step, Step::Finished);
    }
}

// The page's report: the file by the name the user chose it by, with its
// SHA-256, the browser for the system, and every frame of the upload in hex.
TEST(WebWindowTest, TheReportNamesTheFileTheBrowserAndTheFrames) {
    const webtest::UploadFile upload = webtest::basicFirmware();
    WindowRig rig(upload.device);
    rig.choose("orlan-1.3.bin", upload.file);
    rig.connectAt9600();
    rig.uploadToTheEnd();
    ASSERT_EQ(rig.state().step, Step::Finished);

    const std::string report = rig.session.reportText("Mozilla/5.0 (X11; Linux x86_64) Test/1.0");

    for (const std::string& part :
         {std::string("System:       Mozilla/5.0 (X11; Linux x86_64) Test/1.0"),
          std::string("Name:         orlan-1.3.bin\n"),
          "SHA-256:      " + sha256Hex(upload.file.data(), upload.file.size()),
          std::string("   9600 sent  AA 01 01\n"), std::string("   9600 recv  55 ")}) {
        EXPECT_TRUE(contains(report, part)) << part << "\n" << report;
    }
    EXPECT_FALSE(contains(report, rig.folder.path())) << report;
}

// The page has no line observer: the session tells the record the port the
// browser's chooser gave and when the link opened (before "Connecting...") and
// closed.
TEST(WebWindowTest, TheReportNamesThePortChosenAndItsLife) {
    const webtest::UploadFile upload = webtest::basicFirmware();
    WindowRig rig(upload.device);
    rig.choose("orlan-1.3.bin", upload.file);
    const std::string port = "USB vendor 0x0403, product 0x6015";
    rig.session.portChosen(port);
    EXPECT_EQ(rig.state().portDescription, port);
    rig.connectAt9600();
    rig.uploadToTheEnd();
    rig.session.window().finish();
    ASSERT_FALSE(rig.host.open);

    const std::string report = rig.session.reportText("Test/1.0");
    EXPECT_TRUE(contains(report, "\nPort\n  Name:         " + port + "\n")) << report;
    EXPECT_TRUE(contains(report, "  Line speeds:  9600 baud\n")) << report;
    const size_t opened = report.find("port " + port + " opened at 9600 baud\n");
    const size_t connecting = report.find("connection: " + statusText(kStatusConnecting) + "\n");
    const size_t closed = report.find("  port closed\n");
    ASSERT_NE(opened, std::string::npos) << report;
    ASSERT_NE(connecting, std::string::npos) << report;
    ASSERT_NE(closed, std::string::npos) << report;
    EXPECT_LT(opened, connecting) << report;
    EXPECT_LT(connecting, closed) << report;
}

}  // namespace
