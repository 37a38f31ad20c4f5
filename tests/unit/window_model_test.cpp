// The upload window's rules as the desktop window and the page draw them: a
// sequence of the relay's notifications, the line's notices, the clock and the
// user's actions, and the whole state it leaves, the engine's commands included.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/adapter_texts.h"
#include "app/browser_port_texts.h"
#include "app/file_choice_texts.h"
#include "app/front_end_texts.h"
#include "app/line_facts.h"
#include "app/port_advice_texts.h"
#include "app/usb_adapter_texts.h"
#include "app/window_model.h"
#include "engine/status_codes.h"
#include "util/utf.h"

namespace {

std::string statusText(uint32_t status) {
    return toUtf8(statusMessage(status));
}

// Every command the model gives the engine, in order, as one line.
class RecordingEngine : public iBootLoaderControl {
  public:
    void onHeartBeat() override {}
    void setFile(const WideChar* path) override { note("setFile:" + toUtf8(path)); }
    void connect(uint32_t port, uint32_t speedMode, uint32_t dataFile) override {
        note("connect:" + std::to_string(port) + ":" + std::to_string(speedMode) + ":" +
             std::to_string(dataFile));
    }
    void disconnect() override { note("disconnect"); }
    void startUpload() override { note("startUpload"); }
    void sendCommand6() override { note("command6"); }
    void sendCommand7() override { note("command7"); }

    std::string log;

  private:
    void note(const std::string& call) { log += (log.empty() ? "" : " ") + call; }
};

class ScriptedLine : public iLineFacts {
  public:
    PortNotice openFailure() const override { return failure; }
    PortNotice sharedUse() const override { return shared; }
    PortNotice otherReaders() const override { return readers; }
    ExchangeFacts exchange() const override { return facts; }

    PortNotice failure;
    PortNotice shared;
    PortNotice readers;
    ExchangeFacts facts;
};

class RecordingView : public iWindowView {
  public:
    void show(const WindowState& state) override { states.push_back(state); }
    std::vector<WindowState> states;
};

class RecordingRecord : public iSessionRecord {
  public:
    void noteFile(const RecordedFile& file) override {
        log.push_back("file " + file.name + (file.refusal.empty() ? "" : " refused"));
    }
    void noteStatus(StatusLine line, uint32_t status) override {
        log.push_back(name(line) + " status " + std::to_string(status));
    }
    void noteBootInfo(uint32_t status, const BootInfo& info) override {
        log.push_back("boot info " + std::to_string(status) + " mode " +
                      std::to_string(info.bootMode));
    }
    void noteExplanation(StatusLine line, const std::string& text) override {
        log.push_back(name(line) + " explains '" + text + "'");
    }
    void noteProgress(uint32_t done, uint32_t total) override {
        log.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    void noteRefusedAction(const std::string& action) override {
        log.push_back("refused " + action);
    }
    std::vector<std::string> log;

  private:
    static std::string name(StatusLine line) {
        return line == StatusLine::File         ? "file"
               : line == StatusLine::Connection ? "port"
                                                : "upload";
    }
};

constexpr uint64_t kQuietMs = 10000;
const std::vector<uint8_t> kLastSent = {0xA5, 0x03, 0x10};
const char kPort[] = "/dev/ttyUSB0";

struct Rig {
    Rig() {
        line.facts.port = kPort;
        line.facts.baud = 115200;
        line.facts.lastSent = kLastSent;
    }
    RecordingEngine engine;
    ScriptedLine line;
    RecordingView view;
    WindowModel model{engine, line, view, kQuietMs};
    uint64_t nowMs = 0;  // the window's clock, as its last tick told it
};

using Act = std::function<void(Rig&)>;

// What the window was given.
const std::string kFirmwareText = "Validated: Orlan Firmware, version: 01.03.00.07";
constexpr uint32_t kOrlan = 0x00010007;   // takes the basic upload
constexpr uint32_t kQuenda = 0x00020001;  // takes the streamed upload

CheckedFile uploadable(uint32_t kind, BasicEarlyStop stop = {}) {
    CheckedFile file;
    file.shownName = kind == kKindDataFile ? "stars.bin" : "firmware.bin";
    file.enginePath = u"/files/" + fromUtf8(file.shownName);
    file.examination.header = HeaderCheck::Ok;
    file.examination.summary.kind = kind;
    file.examination.summary.productCode = 1;
    file.examination.summary.version = 0x01030007;
    file.examination.uploadable = true;
    file.basicStop = stop;
    file.recorded.name = file.shownName;
    return file;
}

CheckedFile refused(HeaderCheck header, FileFacts facts, const std::string& reason = "") {
    CheckedFile file = uploadable(kKindFirmware);
    file.shownName = "x.bin";
    file.recorded.name = "x.bin";
    file.recorded.refusal = "refused";
    file.examination.header = header;
    file.examination.uploadable = false;
    file.examination.reason = reason;
    file.facts = facts;
    return file;
}

Act choose(CheckedFile file) {
    return [file](Rig& rig) { rig.model.fileChecked(file); };
}
Act firmware(BasicEarlyStop stop = {}) {
    return choose(uploadable(kKindFirmware, stop));
}
Act dataFile() {
    return choose(uploadable(kKindDataFile));
}
Act checking(const std::string& name) {
    return [name](Rig& rig) { rig.model.fileCheckStarted(name); };
}
Act connectAt(bool use115200) {
    return [use115200](Rig& rig) { rig.model.connect(use115200); };
}
Act connection(uint32_t status) {
    return [status](Rig& rig) { rig.model.showConnectionStatus(status); };
}
Act fileStatus(uint32_t status) {
    return [status](Rig& rig) { rig.model.showFileStatus(status); };
}
Act bootInfo(uint8_t bootMode, uint8_t compatible, uint32_t deviceId = kOrlan) {
    return [=](Rig& rig) {
        BootInfo info;
        info.bootMode = bootMode;
        info.compatible = compatible;
        info.deviceId = deviceId;
        // The status argument is not looked at (the relay passes 0): bootMode decides.
        rig.model.showBootInfo(0, info);
    };
}
Act uploadStatus(uint32_t status) {
    return [status](Rig& rig) { rig.model.showUploadStatus(status); };
}
Act progress(uint32_t done, uint32_t total) {
    return [=](Rig& rig) { rig.model.showProgress(done, total); };
}
Act tickAt(uint64_t ms) {
    return [ms](Rig& rig) {
        rig.nowMs = ms;
        rig.model.tick(ms);
    };
}
Act reply() {
    return [](Rig& rig) { ++rig.line.facts.repliesReceived; };
}
Act lineNotice(uint32_t code) {
    return [code](Rig& rig) { EXPECT_TRUE(rig.model.takeLineNotice(code)); };
}
// The observer judged the line: it holds answers 15.6 ms on 7.8 ms of wire.
AnswerHold slowHold() {
    AnswerHold hold;
    hold.judged = true;
    hold.slow = true;
    hold.holdNs = 15'600'000;
    hold.wireNs = 7'800'000;
    return hold;
}
const Act kSlowLine = [](Rig& rig) {
    rig.line.facts.answerHold = slowHold();
    EXPECT_TRUE(rig.model.takeLineNotice(kUserMsgSlowLine));
};
Act openFailureSays(const std::string& text) {
    return [text](Rig& rig) { rig.line.failure = {"not-found", text}; };
}
Act sharedUseSays(const std::string& text) {
    return [text](Rig& rig) { rig.line.shared = {"shared-use", text}; };
}
const Act kConnect = connectAt(false);
const Act kDisconnect = [](Rig& rig) { rig.model.disconnect(); };
const Act kUpload = [](Rig& rig) { rig.model.upload(rig.nowMs); };
const Act kFinish = [](Rig& rig) { rig.model.finish(); };
const Act kPortLost = [](Rig& rig) { rig.model.portLost(false); };
const Act kUsbAdapterLost = [](Rig& rig) { rig.model.portLost(true); };
const Act kForgetCommands = [](Rig& rig) { rig.engine.log.clear(); };

// The controls enabled, one letter each: Open file, Port, Connect, Disconnect,
// Speed box, Upload, Finish.
std::string enabledLetters(const EnabledControls& on) {
    std::string letters;
    const std::pair<bool, char> roles[] = {{on.openFile, 'O'},   {on.port, 'P'},  {on.connect, 'C'},
                                           {on.disconnect, 'D'}, {on.speed, 'S'}, {on.upload, 'U'},
                                           {on.finish, 'F'}};
    for (const auto& [enabled, letter] : roles) {
        if (enabled) {
            letters += letter;
        }
    }
    return letters;
}

// The lines below a status that explain an error, one letter each.
std::string errorLetters(const ErrorDetails& errors) {
    std::string letters;
    for (const auto& [explains, letter] :
         {std::pair{errors.file, 'F'}, {errors.port, 'P'}, {errors.upload, 'U'}}) {
        if (explains) {
            letters += letter;
        }
    }
    return letters;
}

// The whole state expected; every field is compared.
struct Expect {
    int step = 1;
    std::string enabled = "O";
    std::string fileStatus;
    std::string fileDetail;
    std::string connectionStatus;
    std::string portDetail;
    std::string uploadStatus;
    std::string uploadDetail;
    ProgressView progress;
    FocusTarget focus = FocusTarget::OpenFile;
    bool uploadRunning = false;
    std::string errorLines;
    std::string engine;  // the commands given after the last kForgetCommands

    Expect& at(int n, const char* letters, FocusTarget to) {
        step = n;
        enabled = letters;
        focus = to;
        return *this;
    }
    Expect& enables(const char* letters) {
        enabled = letters;
        return *this;
    }
    Expect& file(std::string status, std::string detail = "") {
        fileStatus = std::move(status);
        fileDetail = std::move(detail);
        return *this;
    }
    Expect& port(std::string status, std::string detail = "") {
        connectionStatus = std::move(status);
        portDetail = std::move(detail);
        return *this;
    }
    Expect& upload(std::string status, std::string detail = "") {
        uploadStatus = std::move(status);
        uploadDetail = std::move(detail);
        return *this;
    }
    Expect& counted(uint32_t done, uint32_t total) {
        progress = {done, total, true};
        return *this;
    }
    Expect& running() {
        uploadRunning = true;
        return *this;
    }
    Expect& ended() {
        uploadRunning = false;
        return *this;
    }
    // lines: the lines below a status that explain an error, one letter each
    // (File, Port, Upload), each with its "Save report..."; none at step 4
    // after an upload without one (step 4 has its own).
    Expect& report(const char* lines = "") {
        errorLines = lines;
        return *this;
    }
    Expect& commands(std::string log) {
        engine = std::move(log);
        return *this;
    }
    Expect& focusOn(FocusTarget to) {
        focus = to;
        return *this;
    }
};

// Step 2 with the firmware image chosen.
Expect atStepTwo() {
    Expect e;
    e.at(2, "PCDS", FocusTarget::Port).file(kFirmwareText);
    return e;
}
Expect atStepThree() {
    return atStepTwo().at(3, "U", FocusTarget::Upload);
}

struct Case {
    const char* name;
    std::vector<Act> acts;
    Expect expected;
};

// For cases that begin alike: from(more) is start, then more.
std::function<std::vector<Act>(std::vector<Act>)> startingWith(std::vector<Act> start) {
    return [start = std::move(start)](std::vector<Act> more) {
        more.insert(more.begin(), start.begin(), start.end());
        return more;
    };
}

void checkCase(const Case& c) {
    SCOPED_TRACE(c.name);
    Rig rig;
    for (const Act& act : c.acts) {
        act(rig);
    }
    const WindowState& s = rig.model.state();
    const Expect& e = c.expected;
    EXPECT_EQ(stepNumber(s.step), e.step);
    EXPECT_EQ(enabledLetters(s.enabled), e.enabled);
    EXPECT_EQ(s.fileStatus, e.fileStatus);
    EXPECT_EQ(s.fileDetail, e.fileDetail);
    EXPECT_EQ(s.connectionStatus, e.connectionStatus);
    EXPECT_EQ(s.portDetail, e.portDetail);
    EXPECT_EQ(s.uploadStatus, e.uploadStatus);
    EXPECT_EQ(s.uploadDetail, e.uploadDetail);
    EXPECT_EQ(s.progress.done, e.progress.done);
    EXPECT_EQ(s.progress.total, e.progress.total);
    EXPECT_EQ(s.progress.shown, e.progress.shown);
    EXPECT_EQ(focusTargetName(s.focus), std::string(focusTargetName(e.focus)));
    EXPECT_EQ(s.uploadRunning, e.uploadRunning);
    EXPECT_EQ(s.closeAsks, e.uploadRunning);
    EXPECT_EQ(errorLetters(s.errorDetails), e.errorLines);
    EXPECT_EQ(rig.engine.log, e.engine);
    // The view saw what the model holds.
    if (!rig.view.states.empty()) {
        EXPECT_EQ(rig.view.states.back().uploadDetail, s.uploadDetail);
        EXPECT_EQ(rig.view.states.back().step, s.step);
    }
}

TEST(WindowModelTest, ChoosingTheFile) {
    Expect checkingIt;
    checkingIt.enables("");
    checkingIt.fileDetail = "Reading and checking firmware.bin ...";
    const Expect data =
        atStepTwo().file(kDataFileValidatedText).commands("setFile:/files/stars.bin");
    const std::string notValid = toUtf8(kNotValidFileText);
    const std::string cannotOpen = toUtf8(kUnableToOpenFileText);
    const auto refusal = [](std::string status, std::string line) {
        return Expect().file(std::move(status), std::move(line)).report("F");
    };
    const Case cases[] = {
        {"the window opens", {}, Expect()},
        {"a firmware image", {firmware()}, atStepTwo().commands("setFile:/files/firmware.bin")},
        {"a data file", {dataFile()}, data},
        {"a file being read", {checking("firmware.bin")}, checkingIt},
        {"a file read and accepted",
         {checking("firmware.bin"), firmware()},
         atStepTwo().commands("setFile:/files/firmware.bin")},
        {"missing",
         {choose(refused(HeaderCheck::CannotOpen, {FileAccess::Missing}))},
         refusal(cannotOpen, "x.bin: there is no such file.")},
        {"a folder",
         {choose(refused(HeaderCheck::CannotOpen, {FileAccess::Folder, true, 4096}))},
         refusal(cannotOpen, "x.bin: this is a folder, not a file.")},
        {"a device",
         {choose(refused(HeaderCheck::CannotOpen, {FileAccess::NotAFile}))},
         refusal(cannotOpen, "x.bin: this is a device or a pipe, not a file.")},
        {"not readable",
         {choose(refused(HeaderCheck::CannotOpen, {FileAccess::NotReadable}))},
         refusal(cannotOpen, "x.bin: you may not read this file.")},
        {"reading failed",
         {choose(refused(HeaderCheck::CannotOpen, {FileAccess::Readable}))},
         refusal(cannotOpen, "x.bin: the file could not be read.")},
        {"shorter than a header",
         {choose(refused(HeaderCheck::NotUploadFile, {FileAccess::Readable, true, 47}))},
         refusal(notValid,
                 "x.bin: the file is shorter than the header of a firmware image or data file.")},
        {"another kind of file",
         {choose(refused(HeaderCheck::NotUploadFile, {FileAccess::Readable, true, 48}))},
         refusal(notValid,
                 "x.bin: the file begins neither as a firmware image nor as an "
                 "astronomical data file.")},
        {"an image no procedure can send",
         {choose(refused(HeaderCheck::Ok, {}, "record 1 lies outside the payload"))},
         refusal(notValid, "x.bin: record 1 lies outside the payload.")},
        {"refused after being read",
         {checking("x.bin"), choose(refused(HeaderCheck::CannotOpen, {FileAccess::Missing}))},
         refusal(cannotOpen, "x.bin: there is no such file.")},
        {"refused, then a good one",
         {choose(refused(HeaderCheck::CannotOpen, {FileAccess::Missing})), firmware()},
         atStepTwo().commands("setFile:/files/firmware.bin")},
        {"a second file once one is taken", {firmware(), kForgetCommands, dataFile()}, atStepTwo()},
        {"the engine's file status",
         {firmware(), fileStatus(2)},
         atStepTwo().file(statusText(2)).commands("setFile:/files/firmware.bin")},
    };
    for (const Case& c : cases) {
        checkCase(c);
    }
}

TEST(WindowModelTest, ConnectingStatusesAndTheDevicesReport) {
    const std::string why = "There is no port /dev/ttyUSB9.\nPlug the adapter in.";
    const std::string shared = "Warning: other programs have /dev/ttyUSB0 open without a lock.";
    const std::string upload18 = statusText(kStatusFirmwareNotCompatible);
    // The image chosen lists no device; the line below names the connected one.
    const std::string notListed =
        "This file lists no device; the connected device is Orlan controller (0x00010007). "
        "Choose the file made for this device.";
    const Case cases[] = {
        {"connect at 9600",
         {firmware(), kForgetCommands, kConnect},
         atStepTwo().commands("connect:1:1:0")},
        {"connect at 115200",
         {firmware(), kForgetCommands, connectAt(true)},
         atStepTwo().commands("connect:1:2:0")},
        {"connect with a data file",
         {dataFile(), kForgetCommands, kConnect},
         atStepTwo().file(kDataFileValidatedText).commands("connect:1:1:1")},
        {"connect before a file", {kConnect}, Expect()},
        {"connection 1",
         {firmware(), connection(1), kForgetCommands},
         atStepTwo().port(statusText(1))},
        {"connection 6: why and the fix",
         {firmware(), openFailureSays(why), connection(6), kForgetCommands},
         atStepTwo().port(statusText(6), why).report("P")},
        {"a new attempt takes the reason back",
         {firmware(), openFailureSays(why), connection(6), kForgetCommands, kConnect},
         atStepTwo().port(statusText(6)).commands("connect:1:1:0")},
        {"others share the port",
         {firmware(), sharedUseSays(shared), connection(kStatusConnecting), kForgetCommands},
         atStepTwo().port(statusText(kStatusConnecting), shared)},
        {"the warning stays with the ready device",
         {firmware(), sharedUseSays(shared), connection(kStatusConnecting), bootInfo(3, 1),
          kForgetCommands},
         atStepThree().port(statusText(15), shared)},
        {"connection 14",
         {firmware(), connection(14), kForgetCommands},
         atStepTwo().port(statusText(14))},
        {"connection 15",
         {firmware(), connection(15), kForgetCommands},
         atStepThree().port(statusText(15))},
        {"connection 16",
         {firmware(), connection(16), kForgetCommands},
         atStepThree().port(statusText(16))},
        {"connection 17",
         {firmware(), connection(17), kForgetCommands},
         atStepThree().port(statusText(17))},
        {"connection 19",
         {firmware(), connection(19), kForgetCommands},
         atStepTwo().port(statusText(19))},
        {"no such status",
         {firmware(), connection(kHighestStatus + 1), kForgetCommands},
         atStepTwo()},
        {"boot 0", {firmware(), bootInfo(0, 1), kForgetCommands}, atStepTwo().port(statusText(14))},
        {"boot 1", {firmware(), bootInfo(1, 1), kForgetCommands}, atStepTwo().port(statusText(14))},
        {"boot 1, incompatible",
         {firmware(), bootInfo(1, 0), kForgetCommands},
         atStepTwo().port(statusText(14)).upload(upload18, notListed).report("U")},
        {"boot 2",
         {firmware(), bootInfo(2, 1), kForgetCommands},
         atStepThree().port(statusText(16))},
        {"boot 2, incompatible",
         {firmware(), bootInfo(2, 0), kForgetCommands},
         atStepTwo().port(statusText(16)).upload(upload18, notListed).report("U")},
        {"boot 3",
         {firmware(), bootInfo(3, 1), kForgetCommands},
         atStepThree().port(statusText(15))},
        {"boot 4, incompatible",
         {firmware(), bootInfo(4, 0), kForgetCommands},
         atStepTwo().port(statusText(15)).upload(upload18, notListed).report("U")},
        {"step 2's Disconnect",
         {firmware(), kForgetCommands, kDisconnect},
         atStepTwo().commands("disconnect")},
    };
    for (const Case& c : cases) {
        checkCase(c);
    }
}

TEST(WindowModelTest, UploadingAndItsOutcome) {
    const auto from = startingWith({firmware(), bootInfo(3, 1), kForgetCommands});
    const Expect shown = atStepThree().port(statusText(15));
    const BasicEarlyStop stop{true, 2, 12, 2};
    const std::string notSent = recordsNotSentText(2, 12, 2);
    const Case cases[] = {
        {"the upload starts", from({kUpload}), Expect(shown).running().commands("startUpload")},
        {"the count", from({kUpload, progress(12, 340)}),
         Expect(shown)
             .running()
             .upload("Uploading: 12/340")
             .counted(12, 340)
             .commands("startUpload")},
        {"a count past the total", from({kUpload, progress(341, 340)}),
         Expect(shown)
             .running()
             .upload("Uploading: 340/340")
             .counted(340, 340)
             .commands("startUpload")},
        {"a total of nothing", from({kUpload, progress(0, 0)}),
         Expect(shown).running().upload("Uploading: 0/0").counted(0, 0).commands("startUpload")},
        {"finished: done is done", from({kUpload, progress(3, 7), uploadStatus(19)}),
         Expect(shown)
             .at(4, "F", FocusTarget::Finish)
             .upload(statusText(19))
             .counted(7, 7)
             .report()
             .commands("startUpload")},
        {"an error ends it at step 3", from({kUpload, progress(3, 7), uploadStatus(10)}),
         Expect(shown).upload(statusText(10)).counted(3, 7).commands("startUpload")},
        {"no such upload status", from({kUpload, uploadStatus(kHighestStatus + 1)}),
         Expect(shown).running().commands("startUpload")},
        {"upload before the device is ready", {firmware(), kForgetCommands, kUpload}, atStepTwo()},
        {"step 4's Disconnect", from({kUpload, uploadStatus(19), kFinish, connection(19)}),
         Expect(shown)
             .at(4, "F", FocusTarget::Finish)
             .port(statusText(19))
             .upload(statusText(19))
             .counted(0, 0)
             .report()
             .commands("startUpload disconnect")},
        {"the basic upload stopped early",
         {firmware(stop), bootInfo(3, 1, kOrlan), kForgetCommands, kUpload, uploadStatus(19)},
         Expect(shown)
             .at(4, "F", FocusTarget::Finish)
             .upload(statusText(19), notSent)
             .counted(0, 0)
             .report()
             .commands("startUpload")},
        {"the streamed upload sends past it",
         {firmware(stop), bootInfo(3, 1, kQuenda), kForgetCommands, kUpload, uploadStatus(19)},
         Expect(shown)
             .at(4, "F", FocusTarget::Finish)
             .upload(statusText(19))
             .counted(0, 0)
             .report()
             .commands("startUpload")},
        {"the next upload starts without the note",
         {firmware(stop), bootInfo(3, 1, kOrlan), kForgetCommands, kUpload, uploadStatus(19),
          bootInfo(3, 1, kOrlan), kUpload},
         Expect(shown).upload(statusText(19)).running().commands("startUpload startUpload")},
    };
    for (const Case& c : cases) {
        checkCase(c);
    }
}

TEST(WindowModelTest, ADeviceThatFallsSilentOrAPortThatGoesAway) {
    const auto from = startingWith(
        {firmware(), bootInfo(3, 1), tickAt(1000), kUpload, progress(1, 9), kForgetCommands});
    const Expect busy =
        atStepThree().port(statusText(15)).upload("Uploading: 1/9").counted(1, 9).running();
    const std::string hint = silentDeviceHint(10, kLastSent.data(), kLastSent.size(), 115200);
    const std::string wentAway = portWentAwayText(kPort);
    const std::string slow = slowLineNotice(kPort, slowHold(), AdapterLatency{}, thisHostSystem());
    const Case cases[] = {
        {"quiet, not yet silent", from({tickAt(10999)}), busy},
        {"a slow line is told below the upload status", from({kSlowLine}),
         Expect(busy).upload("Uploading: 1/9", slow)},
        {"a slow line judged before the upload is told once it runs",
         {firmware(), bootInfo(3, 1), kSlowLine, tickAt(1000), kUpload, progress(1, 9),
          kForgetCommands},
         Expect(busy).upload("Uploading: 1/9", slow)},
        {"a slow line waits at step 3",
         {firmware(), bootInfo(3, 1), kForgetCommands, kSlowLine},
         atStepThree().port(statusText(15))},
        {"the port failing takes the slow line's place",
         from({kSlowLine, lineNotice(kUserMsgPortFailed)}),
         Expect(busy)
             .upload("Uploading: 1/9", wentAway)
             .enables("DU")
             .focusOn(FocusTarget::Disconnect)
             .report("U")},
        {"the silence hint takes its place too", from({kSlowLine, tickAt(11000)}),
         Expect(busy).upload("Uploading: 1/9", hint).enables("DU").report("U")},
        {"silent for the limit", from({tickAt(11000)}),
         Expect(busy).upload("Uploading: 1/9", hint).enables("DU").report("U")},
        {"an answer takes it back", from({tickAt(11000), reply(), tickAt(11200)}), busy},
        {"answers keep the silence away", from({reply(), tickAt(9000), tickAt(18999)}), busy},
        {"Disconnect, then the closed line: step 2",
         from({tickAt(11000), kDisconnect, connection(19)}),
         Expect(busy)
             .at(2, "PCDS", FocusTarget::Port)
             .port(statusText(19))
             .upload("Uploading: 1/9")
             .commands("disconnect")
             .ended()},
        {"the upload's own end takes the hint back", from({tickAt(11000), uploadStatus(10)}),
         Expect(busy).upload(statusText(10)).ended()},
        {"the port fails under the upload", from({lineNotice(kUserMsgPortFailed)}),
         Expect(busy)
             .upload("Uploading: 1/9", wentAway)
             .enables("DU")
             .focusOn(FocusTarget::Disconnect)
             .report("U")},
        {"no silence hint once the port failed",
         from({lineNotice(kUserMsgPortFailed), tickAt(30000)}),
         Expect(busy)
             .upload("Uploading: 1/9", wentAway)
             .enables("DU")
             .focusOn(FocusTarget::Disconnect)
             .report("U")},
        {"Disconnect after the port failed: step 2, the reason stays",
         from({lineNotice(kUserMsgPortFailed), kDisconnect, connection(19)}),
         Expect(busy)
             .at(2, "PCDS", FocusTarget::Port)
             .port(statusText(19))
             .upload("Uploading: 1/9", wentAway)
             .report("U")
             .commands("disconnect")
             .ended()},
        {"a port failure outside an upload",
         {firmware(), bootInfo(3, 1), kForgetCommands, lineNotice(kUserMsgPortFailed)},
         atStepThree().port(statusText(15))},
        {"the port closed", from({lineNotice(kUserMsgPortClosed)}), busy},
        {"the page's port goes away during the upload", from({kPortLost, connection(19)}),
         Expect(busy)
             .at(2, "PCDS", FocusTarget::Port)
             .port(statusText(19), browserPortWentAwayText())
             .report("P")
             .commands("disconnect")
             .ended()},
        {"the page's port goes away at step 3",
         {firmware(), bootInfo(3, 1), kForgetCommands, kPortLost},
         atStepTwo().port(statusText(15), kPortLostText).report("P").commands("disconnect")},
        {"the page's port goes away at step 4",
         {firmware(), bootInfo(3, 1), kUpload, uploadStatus(19), kForgetCommands, kPortLost},
         atStepThree()
             .at(4, "F", FocusTarget::Finish)
             .port(statusText(15), kPortLostText)
             .upload(statusText(19))
             .counted(0, 0)
             .report("P")
             .commands("disconnect")},
    };
    for (const Case& c : cases) {
        checkCase(c);
    }
}

// Never stuck: after a lost port Disconnect always leads back to step 2, and at
// step 3 it is offered only while an upload runs or its failure is shown.
TEST(WindowModelTest, AfterALostPortDisconnectAlwaysLeadsBackToStepTwo) {
    const auto from =
        startingWith({firmware(), bootInfo(3, 1), tickAt(1000), kUpload, progress(1, 9),
                      lineNotice(kUserMsgPortFailed), kForgetCommands});
    const auto fromSilence = startingWith(
        {firmware(), bootInfo(3, 1), tickAt(1000), kUpload, progress(1, 9), kForgetCommands});
    const std::string wentAway = portWentAwayText(kPort);
    const Expect busy =
        atStepThree().port(statusText(15)).upload("Uploading: 1/9").counted(1, 9).running();
    const Expect failed = Expect(busy)
                              .upload("Uploading: 1/9", wentAway)
                              .enables("DU")
                              .focusOn(FocusTarget::Disconnect)
                              .report("U");
    // A new upload counts afresh; its status line keeps the last count until the first.
    Expect restarted = busy;
    restarted.progress = {};
    const Expect backAtTwo = Expect(busy)
                                 .at(2, "PCDS", FocusTarget::Port)
                                 .port(statusText(kStatusConnectionClosed))
                                 .upload("Uploading: 1/9", wentAway)
                                 .report("U")
                                 .ended();
    const Case cases[] = {
        {"Upload again, Disconnect, the closed connection: step 2",
         from({kUpload, kDisconnect, connection(kStatusConnectionClosed)}),
         Expect(backAtTwo).commands("disconnect")},
        {"a second Upload sends nothing and keeps the failure", from({kUpload}), failed},
        {"a third one too", from({kUpload, kUpload, tickAt(60000)}), failed},
        {"a late upload status: the failure stays, and so does Disconnect",
         from({uploadStatus(kStatusCommunicationError)}),
         Expect(failed).upload(statusText(kStatusCommunicationError), wentAway).ended()},
        {"a late upload status, then Disconnect: step 2",
         from({uploadStatus(kStatusCommunicationError), kDisconnect,
               connection(kStatusConnectionClosed)}),
         Expect(backAtTwo)
             .upload(statusText(kStatusCommunicationError), wentAway)
             .commands("disconnect")},
        {"a connection status of its own: step 2", from({connection(kStatusCommunicationError)}),
         Expect(backAtTwo).port(statusText(kStatusCommunicationError))},
        {"connected again, the lost port is forgotten",
         from({kDisconnect, connection(kStatusConnectionClosed), kConnect, bootInfo(3, 1),
               tickAt(2000), kUpload, kDisconnect, connection(kStatusConnectionClosed)}),
         Expect(restarted)
             .port(statusText(kStatusConnectionClosed))
             .ended()
             .commands("disconnect connect:1:1:0 startUpload")},
        {"after the silence hint a second Upload starts afresh",
         fromSilence({tickAt(11000), kUpload}), Expect(restarted).commands("startUpload")},
        {"and Disconnect is not offered then", fromSilence({tickAt(11000), kUpload, kDisconnect}),
         Expect(restarted).commands("startUpload")},
        {"the silence hint, Disconnect, the closed connection: step 2",
         fromSilence({tickAt(11000), kDisconnect, connection(kStatusConnectionClosed)}),
         Expect(busy)
             .at(2, "PCDS", FocusTarget::Port)
             .port(statusText(kStatusConnectionClosed))
             .ended()
             .commands("disconnect")},
        {"a late status after the silence: no Disconnect at step 3",
         fromSilence({tickAt(11000), uploadStatus(kStatusCommunicationError)}),
         Expect(busy).upload(statusText(kStatusCommunicationError)).ended()},
    };
    for (const Case& c : cases) {
        checkCase(c);
    }
}

// The page's lost port in the words of the port Connect chose.
TEST(WindowModelTest, ALostUsbAdapterIsToldAsTheAdapter) {
    const Case cases[] = {
        {"during the upload",
         {firmware(), bootInfo(3, 1), kUpload, kForgetCommands, kUsbAdapterLost},
         atStepTwo()
             .port(statusText(15), usbAdapterWentAwayText())
             .report("P")
             .commands("disconnect")},
        {"at step 3",
         {firmware(), bootInfo(3, 1), kForgetCommands, kUsbAdapterLost},
         atStepTwo().port(statusText(15), kUsbAdapterLostText).report("P").commands("disconnect")},
    };
    for (const Case& c : cases) {
        checkCase(c);
    }
    const std::string words = usbAdapterWentAwayText();
    EXPECT_NE(words.find("USB adapter"), std::string::npos) << words;
    EXPECT_NE(words.find("Connect over USB"), std::string::npos) << words;
    EXPECT_EQ(words.find("browser"), std::string::npos) << words;
    EXPECT_NE(std::string(kUsbAdapterLostText).find("Connect over USB"), std::string::npos);
}

// The page chooses the port on Connect: step 2 starts at Connect, the port is
// shown as what Connect does until chosen, and a chooser that gave no port is
// told below the step 2 status, with a report, in the record.
TEST(WindowModelTest, ThePageChoosesThePortOnConnect) {
    Rig rig;
    WindowModel page{rig.engine, rig.line, rig.view, kQuietMs, PortChoice::OnConnect};
    RecordingRecord record;
    page.setRecord(&record);
    EXPECT_EQ(page.state().portDescription, kNoPortChosenText);
    page.fileChecked(uploadable(kKindFirmware));
    EXPECT_EQ(page.state().step, Step::Connect);
    EXPECT_EQ(page.state().focus, FocusTarget::Connect);
    EXPECT_TRUE(page.state().enabled.connect);

    const size_t shown = rig.view.states.size();
    page.portNotChosen(chooserRefusalText(false, ""));  // dismissed
    EXPECT_EQ(rig.view.states.size(), shown);
    EXPECT_EQ(page.state().portDetail, "");
    page.portNotChosen(chooserRefusalText(false, "NotAllowedError"));
    EXPECT_EQ(page.state().portDetail, kSerialPortsRefused);
    EXPECT_TRUE(page.state().errorDetails.port);
    EXPECT_EQ(rig.view.states.size(), shown + 1);
    EXPECT_EQ(record.log.back(), std::string("port explains '") + kSerialPortsRefused + "'");
    page.portChosen("");
    EXPECT_EQ(page.state().portDescription, kNoPortChosenText);
    page.portChosen("USB vendor 0x0403");
    EXPECT_EQ(page.state().portDescription, "USB vendor 0x0403");
    page.connect(false);
    EXPECT_EQ(page.state().portDetail, "");  // the new attempt takes it back

    // The desktop's list takes the keyboard at step 2, and shows no words for none.
    EXPECT_EQ(rig.model.state().portDescription, "");
    rig.model.fileChecked(uploadable(kKindFirmware));
    EXPECT_EQ(rig.model.state().focus, FocusTarget::Port);
}

TEST(WindowModelTest, AChooserThatGaveNoPortIsToldByItsRefusal) {
    struct Case {
        bool overUsb;
        const char* refusal;
        std::string text;
    };
    const Case cases[] = {
        {false, "", ""},
        {false, "AbortError", ""},
        {false, "NotFoundError", ""},
        {false, "SecurityError", kSerialPortsRefused},
        {false, "NotAllowedError", kSerialPortsRefused},
        {true, "", kUsbNoAdapterChosen},
        {true, "NotFoundError", kUsbNoAdapterChosen},
        {true, "SecurityError", kUsbDevicesRefused},
        {true, "NotAllowedError", kUsbDevicesRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.overUsb ? "usb " : "serial ") + c.refusal);
        EXPECT_EQ(chooserRefusalText(c.overUsb, c.refusal), c.text);
    }
}

// An action whose control is off changes nothing, shows nothing and leaves a
// note in the record; the port obeys the same rule.
TEST(WindowModelTest, ARefusedActionLeavesANoteAndNothingElse) {
    struct Refusal {
        const char* name;
        std::vector<Act> before;
        Act action;
        const char* note;
    };
    const Act choosePort = [](Rig& rig) { rig.model.portChosen("/dev/ttyUSB7"); };
    const Refusal refusals[] = {
        {"the port before a file", {}, choosePort, "refused Port: its control is off"},
        {"the port at step 3",
         {firmware(), bootInfo(3, 1)},
         choosePort,
         "refused Port: its control is off"},
        {"Connect before a file", {}, kConnect, "refused Connect: its control is off"},
        {"Upload at step 2", {firmware()}, kUpload, "refused Upload: its control is off"},
        {"Disconnect during an upload",
         {firmware(), bootInfo(3, 1), kUpload},
         kDisconnect,
         "refused Disconnect: its control is off"},
        {"Finish at step 3",
         {firmware(), bootInfo(3, 1)},
         kFinish,
         "refused Finish: its control is off"},
        {"a second file",
         {firmware()},
         checking("other.bin"),
         "refused Open file: its control is off"},
        {"Upload after the port went away",
         {firmware(), bootInfo(3, 1), kUpload, lineNotice(kUserMsgPortFailed)},
         kUpload,
         "refused Upload: the port went away under the last upload"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        Rig rig;
        RecordingRecord record;
        for (const Act& act : r.before) {
            act(rig);
        }
        rig.model.setRecord(&record);
        rig.engine.log.clear();
        const WindowState before = rig.model.state();
        const size_t shown = rig.view.states.size();
        r.action(rig);
        EXPECT_EQ(record.log, std::vector<std::string>{r.note});
        EXPECT_EQ(rig.view.states.size(), shown);
        EXPECT_EQ(rig.engine.log, "");
        EXPECT_EQ(rig.model.state().portDescription, before.portDescription);
        EXPECT_EQ(rig.model.state().step, before.step);
        EXPECT_EQ(enabledLetters(rig.model.state().enabled), enabledLetters(before.enabled));
    }
}

// Each input shows the view one state, once it is complete.
TEST(WindowModelTest, EachInputIsShownOnce) {
    const std::vector<Act> inputs = {
        firmware(),       kConnect,    bootInfo(3, 1), kSlowLine,
        tickAt(1000),     kUpload,     progress(1, 9), lineNotice(kUserMsgPortFailed),
        uploadStatus(10), kDisconnect, connection(4),  kConnect,
        connection(15),   kPortLost,   connection(4),
    };
    // kDisconnect only asks the engine: the closed connection is the next input.
    const std::vector<size_t> shows = {1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1};
    Rig rig;
    ASSERT_EQ(inputs.size(), shows.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const size_t before = rig.view.states.size();
        inputs[i](rig);
        EXPECT_EQ(rig.view.states.size() - before, shows[i]);
    }
}

TEST(WindowModelTest, ClosingAsksOnlyWhileAnUploadRuns) {
    Rig rig;
    EXPECT_FALSE(rig.model.closeAsksFirst());
    for (const Act& act : {firmware(), bootInfo(3, 1), kUpload}) {
        act(rig);
    }
    EXPECT_TRUE(rig.model.closeAsksFirst());
    rig.model.showConnectionStatus(kStatusConnectionClosed);
    EXPECT_FALSE(rig.model.closeAsksFirst());
}

TEST(WindowModelTest, TheRelaysOwnMessagesAreNotTheLines) {
    Rig rig;
    EXPECT_FALSE(rig.model.takeLineNotice(10));  // the relay's file status
    EXPECT_TRUE(rig.model.takeLineNotice(kUserMsgSpeedAnswered));
}

// The keyboard moves with each new step and to Disconnect when the port fails,
// even back to a control it was on; a tick that changes nothing shows nothing.
TEST(WindowModelTest, TheKeyboardMovesWhenTheModelSaysSo) {
    Rig rig;
    const uint32_t start = rig.model.state().focusMoves;
    rig.model.fileChecked(refused(HeaderCheck::CannotOpen, {FileAccess::Missing}));
    EXPECT_EQ(rig.model.state().focusMoves, start + 1);
    EXPECT_EQ(rig.model.state().focus, FocusTarget::OpenFile);
    for (const Act& act : {firmware(), bootInfo(3, 1), kUpload}) {
        act(rig);
    }
    const size_t shown = rig.view.states.size();
    const uint32_t moves = rig.model.state().focusMoves;
    rig.model.tick(5000);
    EXPECT_EQ(rig.view.states.size(), shown);
    rig.model.takeLineNotice(kUserMsgPortFailed);
    EXPECT_EQ(rig.model.state().focusMoves, moves + 1);
    EXPECT_EQ(rig.model.state().focus, FocusTarget::Disconnect);
}

// The record hears the file chosen, every status, the device's report, the count, and each line
// below a status as it is shown and as it is taken back.
TEST(WindowModelTest, TheSessionRecordHearsWhatIsShown) {
    Rig rig;
    RecordingRecord record;
    rig.model.setRecord(&record);
    rig.line.failure = {"in-use", "Held by another program."};
    const std::vector<Act> acts = {
        choose(refused(HeaderCheck::CannotOpen, {FileAccess::Missing})),
        firmware(),
        connection(kStatusOpeningPort),
        connection(kStatusCannotOpenPort),
        kConnect,
        bootInfo(3, 1),
        kUpload,
        progress(1, 2),
        tickAt(kQuietMs),
        reply(),
        tickAt(kQuietMs + 1),
        uploadStatus(kStatusUploadFinished),
    };
    for (const Act& act : acts) {
        act(rig);
    }
    const std::string hint = silentDeviceHint(10, kLastSent.data(), kLastSent.size(), 115200);
    const std::vector<std::string> expected = {
        "file x.bin refused",
        "file explains 'x.bin: there is no such file.'",
        "file firmware.bin",
        "file explains ''",
        "port status " + std::to_string(kStatusOpeningPort),
        "port status " + std::to_string(kStatusCannotOpenPort),
        "port explains 'Held by another program.'",
        "port explains ''",
        "boot info " + std::to_string(kStatusReadyToUpload) + " mode 3",
        "progress 1/2",
        "upload explains '" + hint + "'",
        "upload explains ''",
        "upload status " + std::to_string(kStatusUploadFinished),
    };
    EXPECT_EQ(record.log, expected);
}

// The desktop window shows a chosen file by its whole path; the record, and so
// the support report, names it alone.
TEST(WindowModelTest, TheRecordNamesTheChosenFileWithoutItsFolder) {
    Rig rig;
    RecordingRecord record;
    rig.model.setRecord(&record);
    CheckedFile file = refused(HeaderCheck::CannotOpen, {FileAccess::Missing});
    file.shownName = "/home/ann/firmware/x.bin";
    rig.model.fileCheckStarted(file.shownName);
    EXPECT_EQ(rig.view.states.back().fileDetail, checkingFileText(file.shownName));
    rig.model.fileChecked(file);
    EXPECT_NE(rig.view.states.back().fileDetail.find("/home/ann/firmware/x.bin"),
              std::string::npos);
    const std::vector<std::string> expected = {
        "file explains '" + checkingFileText("x.bin") + "'",
        "file x.bin refused",
        "file explains 'x.bin: there is no such file.'",
    };
    EXPECT_EQ(record.log, expected);
}

// What a progress bar draws: empty before an upload, the count held to the
// total, and full when the upload counts nothing at all.
TEST(WindowModelTest, TheProgressBarsRange) {
    struct Case {
        ProgressView progress;
        uint32_t maximum;
        uint32_t value;
    };
    const Case cases[] = {
        {{0, 0, false}, 1, 0},
        {{5, 48, false}, 1, 0},
        {{20, 48, true}, 48, 20},
        {{48, 48, true}, 48, 48},
        {{50, 48, true}, 48, 48},
        {{0, 0, true}, 1, 1},
        {{7, 0xFFFFFFFFu, true}, 0xFFFFFFFFu, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.progress.done) + "/" + std::to_string(c.progress.total) +
                     (c.progress.shown ? " shown" : " not shown"));
        EXPECT_EQ(c.progress.barMaximum(), c.maximum);
        EXPECT_EQ(c.progress.barValue(), c.value);
    }
}

}  // namespace

namespace {

const char kReaders[] = "Another program has /dev/ttyUSB0 open: cat (process 7).";

Act readersAre(const std::string& text) {
    return [text](Rig& rig) { rig.line.readers = {"other-reader", text}; };
}
Act identifiedAs(uint32_t identity) {
    return [identity](Rig& rig) {
        rig.line.facts.identified = true;
        rig.line.facts.identity = identity;
    };
}
Act firmwareListing(std::vector<uint32_t> devices) {
    CheckedFile file = uploadable(kKindFirmware);
    file.examination.image.deviceIds = std::move(devices);
    return choose(file);
}

// What went wrong is told below its status: another reader where the device
// answered nothing or less than it should, the wrong echo, the device a file is
// not for.
TEST(WindowModelTest, WhatWentWrongIsToldBelowItsStatus) {
    ExchangeFacts echoed;
    echoed.baud = 115200;
    echoed.lastSent = kLastSent;
    const std::string echo = echoMismatchAdvice(echoed);
    struct Case {
        const char* name;
        std::vector<Act> acts;
        std::string portDetail;
        std::string uploadDetail;
    };
    const Case cases[] = {
        {"the bootloader query unanswered, another reader",
         {firmware(), readersAre(kReaders), kConnect, connection(7)},
         kReaders,
         ""},
        {"the bootloader query unanswered, nobody else",
         {firmware(), kConnect, connection(7)},
         "",
         ""},
        {"a wrong echo", {firmware(), bootInfo(3, 1), kUpload, uploadStatus(21)}, "", echo},
        {"a wrong echo, another reader",
         {firmware(), readersAre(kReaders), bootInfo(3, 1), kUpload, uploadStatus(21)},
         "",
         echo + "\n" + kReaders},
        {"silent during the upload, another reader",
         {firmware(), readersAre(kReaders), bootInfo(3, 1), tickAt(1000), kUpload, tickAt(11000)},
         "",
         silentDeviceHint(10, kLastSent.data(), kLastSent.size(), 115200) + "\n" + kReaders},
        {"a data file for a controller",
         {dataFile(), identifiedAs(kOrlan), kConnect, connection(9)},
         "An astronomical data file goes to the Quenda handset only; the connected device is "
         "Orlan controller (0x00010007). Connect the handset, or choose a firmware image for this "
         "device.",
         ""},
        {"an image for another device",
         {firmwareListing({kQuenda, 0x00990001}), bootInfo(3, 0, kOrlan)},
         "",
         "This file is for Quenda handset (0x00020001), 0x00990001; the connected device is Orlan "
         "controller (0x00010007). Choose the file made for this device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (const Act& act : c.acts) {
            act(rig);
        }
        EXPECT_EQ(rig.model.state().portDetail, c.portDetail);
        EXPECT_EQ(rig.model.state().uploadDetail, c.uploadDetail);
    }
}

}  // namespace
