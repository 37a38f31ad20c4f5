// The desktop program end to end: its start-up object graph (heartbeat, relay,
// engine, window) in this process, the window driven as a user drives it, against
// the simulated device on a pseudo-terminal. What the device received is compared
// with the file byte for byte; texts and enabled controls are checked at each step.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "app/front_end_texts.h"
#include "app/translation.h"
#include "app/window_texts.h"
#include "desktop/desktop_session.h"
#include "e2e/engine_e2e_support.h"
#include "engine/status_codes.h"
#include "sim/pty_server_posix.h"
#include "support/report_sections.h"
#include "util/sha256.h"
#include "window_driver.h"

using namespace desktop_test;

namespace {

constexpr int kDeadlineMs = 60000;  // generous for sanitizer builds; a passing run never waits it
constexpr uint32_t kStreamChunk = 1024;

enum class Procedure { Basic, Streamed, DataFile };

struct UploadCase {
    const char* name = "";
    Procedure procedure = Procedure::Basic;
    bool fastLine = false;  // "Connect at 115200 Baud"
    sim::DeviceConfig config;
    e2e::FirmwareRecipe firmware;
    std::vector<uint8_t> data;  // a data file's payload
    QString validated;

    std::vector<uint8_t> file() const {
        return procedure == Procedure::DataFile ? sim::buildDataFile(data)
                                                : firmware.builder.build();
    }
    bool deviceHasAll(const sim::DeviceContent& content) const {
        if (procedure == Procedure::DataFile) {
            return content.dataFile().size() >= data.size();
        }
        return content.records.size() >= firmware.records.size() &&
               content.streamSteps >= firmware.chunkCount;
    }
};

UploadCase named(const char* name, Procedure procedure, bool fastLine) {
    UploadCase c;
    c.name = name;
    c.procedure = procedure;
    c.fastLine = fastLine;
    return c;
}

UploadCase basicAt9600() {
    UploadCase c = named("basic firmware at 9600 baud", Procedure::Basic, false);
    c.config.identification = e2e::kOrlanId;
    c.firmware = e2e::basicRecipe(e2e::kOrlanId);
    c.validated = QStringLiteral("Validated: Orlan Firmware, version: 01.03.00.07");
    return c;
}

UploadCase streamedAt115200() {
    UploadCase c = named("streamed firmware at 115200 baud", Procedure::Streamed, true);
    c.config.identification = e2e::kQuendaId;
    c.config.initialBaud = sim::kHighSpeed;  // an Ostrel-class line: the box is ticked
    c.config.transferParams[2] = kStreamChunk;
    c.firmware = e2e::streamedRecipe(e2e::kQuendaId, 40 * kStreamChunk + 300, kStreamChunk);
    c.validated = QStringLiteral("Validated: Quenda firmware, version: 01.04.00.02");
    return c;
}

UploadCase dataFileAt9600() {
    UploadCase c = named("data file", Procedure::DataFile, false);
    c.config.identification = e2e::kQuendaId;
    c.config.blockSize = 2048;
    c.config.chunkSize = 512;
    c.data = e2e::everyByteValue(3 * 2048 + 777, 31);
    c.validated = QStringLiteral("File validated: Astronomical data for Solvane Quenda");
    return c;
}

QString statusText(uint32_t status) {
    return QString::fromUtf16(statusMessage(status));
}

std::string fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Threads of this process, from the kernel's list.
// The program's own threads: those that carry the program's name. Qt and GLib
// name the threads they start themselves, on first use and at times of their
// choosing, so those are left out.
int threadCount() {
    const auto nameOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    const QByteArray programName = nameOf(QStringLiteral("/proc/self/comm"));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int own = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (nameOf(tasks.filePath(task + QStringLiteral("/comm"))) == programName) {
            ++own;
        }
    }
    return own;
}

}  // namespace

class DesktopUploadTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<sim::PtyServer> device_;
    std::unique_ptr<DesktopSession> session_;
    QString chosenFile_;
    // Where the save dialog saves the report, and where it was asked to start.
    QString reportPath_;
    QString proposedReport_;
    // The window's clock, moved by the test where the device's silence is timed.
    std::chrono::steady_clock::time_point clock_{};

    MainWindow& window() { return session_->window(); }

    // The device is served first; the program lists it among the machine's ports.
    // opener: the port opener the program is given; the system's when empty.
    // With an adapter modelled, the device keeps line time and answers through it.
    // language: the window's (null: English).
    void start(const sim::DeviceConfig& config, PortOpener opener = {},
               sim::AdapterSpec adapter = sim::AdapterSpec{}, const Catalogue* language = nullptr) {
        const bool paced = adapter.chip != sim::AdapterChip::None;
        device_ = std::make_unique<sim::PtyServer>(
            config, paced ? sim::PtyServer::Pace::LineRate : sim::PtyServer::Pace::Instant,
            sim::PtyServer::LineLog::Off, adapter);
        std::string error;
        QVERIFY2(device_->start(error), error.c_str());
        const std::string path = device_->devicePath();
        MainWindow::Seams seams;
        seams.chooseFile = [this](QWidget*) { return QUrl::fromLocalFile(chosenFile_); };
        seams.listPorts = [path] {
            return std::vector<SerialPortInfo>{{"/dev/ttyS0", "serial8250"},
                                               {path, "simulated device"}};
        };
        seams.now = [this] { return clock_; };
        seams.language = language;
        seams.chooseReportPath = [this](QWidget*, const QString& proposed, const Catalogue*) {
            proposedReport_ = proposed;
            return reportPath_;
        };
        session_ = std::make_unique<DesktopSession>(seams, std::move(opener));
        QVERIFY(session_->engineReady());
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
    }
    // Ends the program first, so that no device goes away under an open port.
    void finish() {
        if (session_) {
            // A test that failed mid-upload: closing asks, and is answered.
            QString asked;
            if (window().uploadRunning()) {
                answerNextMessageBox(QMessageBox::Close, asked);
            }
            window().close();
            session_.reset();
        }
        if (device_) {
            device_->stop();
            device_.reset();
        }
    }

    void chooseFile(const std::vector<uint8_t>& bytes) {
        chosenFile_ = folder_->filePath(QStringLiteral("upload.bin"));
        QVERIFY(sim::writeBytesToFile(chosenFile_.toStdString(), bytes));
        press(window(), "openFile");
        QTRY_VERIFY(!window().checkingFile());
    }
    void pickDevicePort() {
        auto* box = child<PortBox>(window(), "port");
        box->showPopup();
        box->hidePopup();
        const int index = box->findData(QString::fromStdString(device_->devicePath()));
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
    }
    void connectAndWaitReady(const UploadCase& c) {
        pickDevicePort();
        if (c.fastLine) {
            child<QCheckBox>(window(), "fastSpeed")->click();
        }
        press(window(), "connect");
        const uint32_t ready =
            c.procedure == Procedure::DataFile ? kStatusReadyForDataFile : kStatusReadyToUpload;
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(window(), 2), statusText(ready), kDeadlineMs);
        QCOMPARE(enabledControls(window()), kStep3Controls);
        QCOMPARE(boldHeading(window()), 3);
    }

  private slots:
    void init() { folder_ = std::make_unique<QTemporaryDir>(); }
    void cleanup() { finish(); }

    void eachKindOfUploadArrivesWhole() {
        const UploadCase cases[] = {streamedAt115200(), basicAt9600(), dataFileAt9600()};
        for (const UploadCase& c : cases) {
            qInfo("%s", c.name);
            finish();
            start(c.config);
            QCOMPARE(enabledControls(window()), kStep1Controls);
            chooseFile(c.file());
            QCOMPARE(statusLine(window(), 1), c.validated);
            QCOMPARE(enabledControls(window()), kStep2Controls);
            connectAndWaitReady(c);

            press(window(), "startUpload");
            QVERIFY(window().uploadRunning());
            QTRY_COMPARE_WITH_TIMEOUT(statusLine(window(), 3), statusText(kStatusUploadFinished),
                                      kDeadlineMs);
            QCOMPARE(enabledControls(window()), kStep4Controls);
            QCOMPARE(boldHeading(window()), 4);
            // Full at the end, also where the last count came before the last record.
            auto* bar = child<QProgressBar>(window(), "progress");
            QVERIFY(bar->maximum() > 1);
            QCOMPARE(bar->value(), bar->maximum());

            QVERIFY(device_->waitFor([&](const sim::DeviceContent& d) { return c.deviceHasAll(d); },
                                     std::chrono::milliseconds(kDeadlineMs)));
            const sim::DeviceContent content = device_->snapshot();
            if (c.procedure == Procedure::DataFile) {
                QVERIFY2(content.dataFile() == c.data, "data file differs");
            } else {
                QVERIFY2(content.records == c.firmware.records, "records differ");
                QVERIFY2(content.stream == c.firmware.stream, "stream differs");
            }
            QCOMPARE(content.garbledBytes, size_t{0});
            QCOMPARE(content.strayBytes, size_t{0});
            QCOMPARE(content.rejectedFrames, size_t{0});

            press(window(), "finishDisconnect");
            QTRY_COMPARE_WITH_TIMEOUT(statusLine(window(), 2), statusText(kStatusConnectionClosed),
                                      kDeadlineMs);
            // Closing after the upload is immediate.
            QVERIFY(window().close());
        }
    }

    // The same upload in German: every status on the way in German, the device
    // given the file whole.
    void anUploadInGermanShowsTheStatusesInGerman() {
        const UploadCase c = basicAt9600();
        start(c.config, {}, sim::AdapterSpec{}, catalogueFor("de"));
        QCOMPARE(child<QLabel>(window(), "heading1")->text(),
                 QStringLiteral("Schritt 1: Datei auswählen"));
        chooseFile(c.file());
        QCOMPARE(statusLine(window(), 1),
                 QStringLiteral("Geprüft: Orlan-Firmware, Version: 01.03.00.07"));
        pickDevicePort();
        press(window(), "connect");
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(window(), 2),
                                  QStringLiteral("Verbunden: Bereit zur Firmware-Übertragung"),
                                  kDeadlineMs);
        press(window(), "startUpload");
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(window(), 3),
                                  QStringLiteral("Übertragung abgeschlossen."), kDeadlineMs);
        QCOMPARE(boldHeading(window()), 4);
        QVERIFY(device_->waitFor([&](const sim::DeviceContent& d) { return c.deviceHasAll(d); },
                                 std::chrono::milliseconds(kDeadlineMs)));
        QVERIFY2(device_->snapshot().records == c.firmware.records, "records differ");
        press(window(), "finishDisconnect");
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(window(), 2), QStringLiteral("Verbindung getrennt"),
                                  kDeadlineMs);
    }

    // A device that falls silent or hangs up mid-upload: the window stays usable,
    // and closing it asks first; answered "Cancel" it stays, answered "Close" the
    // program ends with no thread left behind.
    void aDeviceLostMidUploadLeavesTheWindowUsable() {
        struct Case {
            const char* name;
            bool hangUp;
        };
        for (const Case& lost :
             {Case{"device falls silent", false}, Case{"device hangs up", true}}) {
            qInfo("%s", lost.name);
            finish();
            const int threadsBefore = threadCount();
            UploadCase c = streamedAt115200();
            sim::DeviceConfig breaking = c.config;
            if (lost.hangUp) {
                breaking.faults.hangUpAtFrame = 20;
            } else {
                breaking.faults.silentFromFrame = 20;
            }
            start(breaking);
            chooseFile(c.file());
            connectAndWaitReady(c);
            press(window(), "startUpload");
            QVERIFY(device_->waitFor([](const sim::DeviceContent& d) { return d.frameCount >= 20; },
                                     std::chrono::milliseconds(kDeadlineMs)));

            QString asked;
            answerNextMessageBox(QMessageBox::Cancel, asked);
            QVERIFY(!window().close());
            QVERIFY(asked.startsWith(QStringLiteral("An upload is running.")));
            QVERIFY(window().isVisible());
            // Still answers the user: the about box opens and closes.
            QTimer::singleShot(50, [] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    QTest::keyClick(box, Qt::Key_Escape);
                }
            });
            press(window(), "about");

            answerNextMessageBox(QMessageBox::Close, asked);
            QVERIFY(window().close());
            session_->shutDown();
            QCOMPARE(threadCount(), threadsBefore + 1);  // the device's own thread
            session_.reset();
        }
    }

    // Through an adapter that holds every answer 16 ms the window says so below
    // the upload status, with the fix; through one at 1 ms it says nothing.
    void aSlowAdapterIsToldBelowTheUploadStatus() {
        const struct {
            uint32_t latencyMs;
            bool told;
        } cases[] = {{16, true}, {1, false}};
        for (const auto& adapter : cases) {
            qInfo("ftdi:%u", adapter.latencyMs);
            finish();
            const UploadCase c = streamedAt115200();
            start(c.config, {}, sim::AdapterSpec{sim::AdapterChip::Ftdi, adapter.latencyMs});
            chooseFile(c.file());
            connectAndWaitReady(c);
            press(window(), "startUpload");
            QTRY_COMPARE_WITH_TIMEOUT(statusLine(window(), 3), statusText(kStatusUploadFinished),
                                      kDeadlineMs);
            const QString told = detail(window(), 3);
            if (adapter.told) {
                QVERIFY2(told.contains(QStringLiteral("the USB adapter holds them back")),
                         qPrintable(told));
                QVERIFY2(
                    told.contains(QStringLiteral(R"(DRIVER=="ftdi_sio", ATTR{latency_timer}="1")")),
                    qPrintable(told));
            } else {
                QCOMPARE(told, QString());
            }
            QVERIFY(device_->waitFor([&](const sim::DeviceContent& d) { return c.deviceHasAll(d); },
                                     std::chrono::milliseconds(kDeadlineMs)));
            QVERIFY2(device_->snapshot().stream == c.firmware.stream, "stream differs");
        }
    }

    void aPortThatCannotBeOpenedIsExplained() {
        const UploadCase c = basicAt9600();
        start(c.config);
        chooseFile(c.file());
        auto* box = child<PortBox>(window(), "port");
        const QString missing = folder_->filePath(QStringLiteral("ttyGONE"));
        box->setEditText(missing);
        press(window(), "connect");
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(window(), 2), statusText(kStatusCannotOpenPort),
                                  kDeadlineMs);
        QVERIFY2(!detail(window(), 2).isEmpty(), "the reason and the fix");
        QCOMPARE(enabledControls(window()), kStep2Controls);
        // Beside the reason: the support report, which tells the port that did not open.
        auto* beside = child<QPushButton>(window(), "portReport");
        QVERIFY(beside->isVisibleTo(&window()));
        QVERIFY(!child<QPushButton>(window(), "fileReport")->isVisibleTo(&window()));
        QVERIFY(!child<QPushButton>(window(), "uploadReport")->isVisibleTo(&window()));
        QVERIFY(!child<QPushButton>(window(), "finishReport")->isEnabled());
        reportPath_ = folder_->filePath(QStringLiteral("port-report.txt"));
        press(window(), "portReport");
        const std::string report = fileText(reportPath_);
        QVERIFY2(
            report.find("port " + missing.toStdString() + " did not open (") != std::string::npos,
            report.c_str());
        // The user picks the right port and connects: the reason and its button go.
        connectAndWaitReady(c);
        QCOMPARE(detail(window(), 2), QString());
        QVERIFY(!beside->isVisibleTo(&window()));
    }

    // After an upload, step 4's "Save report..." writes the whole support report
    // where the save dialog says; a report that cannot be written is told.
    void theSupportReportIsSavedAfterAnUpload() {
        const UploadCase c = basicAt9600();
        start(c.config);
        const std::vector<uint8_t> bytes = c.file();
        chooseFile(bytes);
        connectAndWaitReady(c);
        auto* save = child<QPushButton>(window(), "finishReport");
        QVERIFY(!save->isEnabled());
        press(window(), "startUpload");
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(window(), 3), statusText(kStatusUploadFinished),
                                  kDeadlineMs);
        QVERIFY(save->isEnabled());
        QCOMPARE(save->text(), QString::fromUtf8(kSaveReportButton));
        QCOMPARE(save->accessibleName(), QString::fromUtf8(kSaveReportButton));
        QVERIFY(save->focusPolicy() & Qt::TabFocus);

        reportPath_ = folder_->filePath(QStringLiteral("report.txt"));
        press(window(), "finishReport");
        QVERIFY2(proposedReport_.endsWith(QStringLiteral("/solvane-uploader-report.txt")),
                 qPrintable(proposedReport_));
        const std::string report = fileText(reportPath_);
        report_test::ExpectedReport expected;
        expected.program = kDesktopProgramName;
        expected.fileName = "upload.bin";
        expected.sha256 = sha256Hex(bytes.data(), bytes.size());
        expected.port = device_->devicePath();
        expected.identity = "0x00010007";
        expected.ready = statusText(kStatusReadyToUpload).toStdString();
        expected.finished = statusText(kStatusUploadFinished).toStdString();
        const std::vector<std::string> faults = report_test::reportFaults(report, expected);
        for (const std::string& fault : faults) {
            qWarning("missing: %s", fault.c_str());
        }
        if (!faults.empty()) {
            qWarning("%s", report.c_str());
        }
        QVERIFY(faults.empty());

        reportPath_ = folder_->filePath(QStringLiteral("no such folder/report.txt"));
        QString told;
        answerNextMessageBox(QMessageBox::Ok, told);
        press(window(), "finishReport");
        QCOMPARE(told, QString::fromUtf8(kReportNotWritten).arg(reportPath_));
    }

    // A port opener the program is given refuses the port: the window explains
    // the refusal it reported (held, not allowed), not the system's own view of
    // the path, and the user can try again.
    void aRefusalFromTheGivenOpenerIsExplained_data() {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("beginning");
        QTest::addColumn<QString>("fix");
        QTest::newRow("held") << static_cast<int>(PortOpenFailure::InUse)
                              << QStringLiteral("PORT is held by another program.")
                              << QStringLiteral("sudo fuser -v PORT");
        QTest::newRow("not allowed") << static_cast<int>(PortOpenFailure::PermissionDenied)
                                     << QStringLiteral("You may not open PORT")
                                     << QStringLiteral("give it to the group dialout");
    }
    void aRefusalFromTheGivenOpenerIsExplained() {
        QFETCH(int, failure);
        QFETCH(QString, beginning);
        QFETCH(QString, fix);
        auto opens = std::make_shared<std::atomic<int>>(0);
        start(basicAt9600().config, [opens, failure](uint8_t, uint32_t) {
            ++*opens;
            PortOpenResult result;
            result.failure = static_cast<PortOpenFailure>(failure);
            result.error = "refused";
            return result;
        });
        chooseFile(basicAt9600().file());
        // A path nobody has open and the system says nothing of.
        const QString port = folder_->filePath(QStringLiteral("ttyHELD"));
        child<PortBox>(window(), "port")->setEditText(port);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            press(window(), "connect");
            // The second attempt starts from the first one's status line.
            QTRY_VERIFY_WITH_TIMEOUT(opens->load() == attempt && !detail(window(), 2).isEmpty(),
                                     kDeadlineMs);
            QCOMPARE(statusLine(window(), 2), statusText(kStatusCannotOpenPort));
            const QString said = detail(window(), 2);
            QVERIFY2(said.startsWith(beginning.replace(QStringLiteral("PORT"), port)),
                     qPrintable(said));
            QVERIFY2(said.contains(fix.replace(QStringLiteral("PORT"), port)), qPrintable(said));
            QCOMPARE(enabledControls(window()), kStep2Controls);
            QCOMPARE(opens->load(), attempt);
        }
        finish();
    }

    // The device drops the line mid-upload, as a pulled adapter does: the window
    // says so at once below the status, nothing is reported finished, Disconnect
    // ends it and step 2 follows.
    void aPortLostMidUploadIsToldAtOnce() {
        UploadCase c = streamedAt115200();
        sim::DeviceConfig breaking = c.config;
        breaking.faults.hangUpAtFrame = 20;
        start(breaking);
        chooseFile(c.file());
        connectAndWaitReady(c);
        press(window(), "startUpload");
        const QString expected = QString::fromStdString(portWentAwayText(device_->devicePath()));
        QTRY_COMPARE_WITH_TIMEOUT(detail(window(), 3), expected, kDeadlineMs);
        QVERIFY(statusLine(window(), 3).startsWith(QStringLiteral("Uploading: ")));
        QVERIFY(child<QPushButton>(window(), "disconnect")->isEnabled());
        QVERIFY(!child<QPushButton>(window(), "finishDisconnect")->isEnabled());
        press(window(), "disconnect");
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(window(), 2), statusText(kStatusConnectionClosed),
                                  kDeadlineMs);
        QCOMPARE(enabledControls(window()), kStep2Controls);
        QCOMPARE(boldHeading(window()), 2);
        QVERIFY(statusLine(window(), 3) != statusText(kStatusUploadFinished));
        QVERIFY(!window().uploadRunning());
    }

    // The device stops answering mid-upload: after the quiet time (on the test's
    // clock) the window says what went unanswered at which speed, and the user
    // can disconnect. The engine goes on waiting as before.
    void aSilentDeviceGetsAHintAfterTheQuietTime() {
        UploadCase c = streamedAt115200();
        sim::DeviceConfig breaking = c.config;
        breaking.faults.silentFromFrame = 20;
        start(breaking);
        chooseFile(c.file());
        connectAndWaitReady(c);
        press(window(), "startUpload");
        // Frame 20 went out only after the answer to frame 19 was counted.
        QVERIFY(device_->waitFor([](const sim::DeviceContent& d) { return d.frameCount >= 20; },
                                 std::chrono::milliseconds(kDeadlineMs)));
        QTRY_VERIFY_WITH_TIMEOUT(statusLine(window(), 3).startsWith(QStringLiteral("Uploading: ")),
                                 kDeadlineMs);
        window().checkForSilence();
        clock_ += std::chrono::seconds(9);
        window().checkForSilence();
        QCOMPARE(detail(window(), 3), QString());
        QVERIFY(!child<QPushButton>(window(), "disconnect")->isEnabled());
        clock_ += std::chrono::seconds(1);
        window().checkForSilence();
        const QString hint = detail(window(), 3);
        QVERIFY2(hint.startsWith(QStringLiteral("The device has not answered for 10 seconds. "
                                                "The last frame sent (A")),
                 qPrintable(hint));
        QVERIFY2(hint.contains(QStringLiteral(") at 115200 baud is unanswered.")),
                 qPrintable(hint));
        QVERIFY(statusLine(window(), 3).startsWith(QStringLiteral("Uploading: ")));
        QVERIFY(window().uploadRunning());
        press(window(), "disconnect");
        QTRY_COMPARE_WITH_TIMEOUT(statusLine(window(), 2), statusText(kStatusConnectionClosed),
                                  kDeadlineMs);
        QCOMPARE(enabledControls(window()), kStep2Controls);
    }
};

QTEST_MAIN(DesktopUploadTest)
#include "desktop_upload_test.moc"
