// The desktop window on its own: a recording engine behind iBootLoaderControl, the
// real relay, and the window driven as a user drives it. Every status and every
// showBootInfo case, the file choice, the port choice, the close question.
#include <unistd.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDesktopServices>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <QScopeGuard>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "app/app_model.h"
#include "app/line_observer.h"
#include "app/translation.h"
#include "desktop/web_link.h"
#include "engine/status_codes.h"
#include "sim/image_builder.h"
#include "util/utf.h"
#include "util/version.h"
#include "window_driver.h"

using namespace desktop_test;

namespace {

// Records the commands the window gives; connect runs the window's port opener,
// as the engine thread would.
class RecordingEngine : public iBootLoaderControl {
  public:
    // The opener is only stored here; no port is touched until connect runs it.
    explicit RecordingEngine(PortOpener opener) : opener_(std::move(opener)) {}
    void onHeartBeat() override {}
    // Paths are kept in call order, so comparing the whole list with one path also proves that the
    // window handed over a file exactly once.
    void setFile(const WideChar* path) override { files.push_back(QString::fromUtf16(path)); }
    // The call is recorded before the opener runs, and the opener runs on the calling thread. When
    // a test's press on "connect" returns, both connects and lastOpen are therefore filled in.
    void connect(uint32_t port, uint32_t speedMode, uint32_t dataFile) override {
        connects.push_back({port, speedMode, dataFile});
        // Speed mode 2 opens at 115200 baud and every other value, 1 included, at 9600. The port
        // number is narrowed to the eight bits the opener takes.
        lastOpen = opener_(static_cast<uint8_t>(port), speedMode == 2 ? 115200 : 9600);
    }
    void disconnect() override { ++disconnects; }
    // Only counts. No progress or result ever comes back from this engine, so a test has to report
    // those itself through window().model().
    void startUpload() override { ++uploads; }
    void sendCommand6() override {}
    void sendCommand7() override {}

    struct Connect {
        uint32_t port, speedMode, dataFile;
    };
    QStringList files;
    std::vector<Connect> connects;
    int disconnects = 0;
    int uploads = 0;
    // Result of the latest connect. Its port tests as false when nothing was opened, which is how
    // the tests recognise a device that does not exist.
    PortOpenResult lastOpen;

  private:
    PortOpener opener_;
};

QString qtext(const WideChar* text) {
    return QString::fromUtf16(text);
}

// The expected words come from statusMessage itself, so tests built on this helper check where a
// status lands and not how it is worded. The wording is pinned by the literal strings in other
// tests.
QString statusText(uint32_t status) {
    return qtext(statusMessage(status));
}

// Ends the whole run through qFatal when there is no interface, because the QVERIFY macros return
// from a void function and cannot be used here. Callers may use the result without a null check.
QAccessibleInterface* accessible(QObject* object) {
    QAccessibleInterface* found = QAccessible::queryAccessibleInterface(object);
    if (found == nullptr) {
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    }
    return found;
}

// Facts about the line as a test gives them.
class LineFactsFixture : public iLineFacts {
  public:
    PortNotice openFailure() const override { return {}; }
    // Returns whatever shared holds at the moment of the call, so a test can change the answer
    // after the window has been built.
    PortNotice sharedUse() const override { return shared; }
    ExchangeFacts exchange() const override { return {}; }
    PortNotice shared;
};

// Holds the file check on its thread until the test lets it go.
class Gate {
  public:
    // The flag is set under the lock and never cleared, so a thread that reaches waitOpen later
    // passes straight through. One gate serves one wait and cannot be closed again.
    void open() {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    void waitOpen() {
        std::unique_lock<std::mutex> lock(lock_);
        // The predicate covers both awkward orders: a wakeup without cause goes back to sleep, and
        // an open() that came before the wait is not missed.
        changed_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

}  // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each one. A test
// that needs several windows calls cleanup and init itself, always in that order.
class DesktopWindowTest : public QObject {
    Q_OBJECT

  private:
    // Read afresh at each listing. A change made here after init reaches the window only when it
    // lists the ports again.
    std::vector<SerialPortInfo> ports_;
    int listings_ = 0;
    QString chosenFile_;
    int fileDialogs_ = 0;
    // Replaced by init and left alone by cleanup. A test that calls init by hand must write its
    // files afterwards, because the earlier folder is removed together with its contents.
    std::unique_ptr<QTemporaryDir> folder_;
    // The window refers to the four objects declared above it, and the engine holds an opener
    // taken from this one. Members are destroyed in reverse order, so the window goes first even
    // without cleanup.
    std::unique_ptr<LineObserver> portOpener_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<RecordingEngine> engine_;
    std::unique_ptr<MainWindow> window_;
    // Neither init nor cleanup touches this. A test sets it, rebuilds the window so that the seam
    // is passed on, and clears it again at its end.
    FileExaminer examiner_;                        // the window's own when empty
    std::unique_ptr<LineFactsFixture> lineFacts_;  // the observer's when null
    // Not emptied by init, so a test that counts followed links clears it first.
    QList<QUrl> followed_;

    // Do not keep the reference across a cleanup and init pair, which replaces the window behind
    // it.
    MainWindow& window() { return *window_; }

    QString writeFile(const char* name, const std::vector<uint8_t>& bytes) {
        const QString path = folder_->filePath(QString::fromUtf8(name));
        sim::writeBytesToFile(path.toStdString(), bytes);
        return path;
    }
    // The version holds one part in each byte, so 0x01030007 is shown as 01.03.00.07. Every call
    // writes the same file name, so a second call within one test overwrites the first image.
    QString firmwareFile(uint16_t productCode = 1, uint32_t version = 0x01030007) {
        sim::FirmwareImageBuilder image;
        image.productCode(productCode).version(version).deviceId(0x00010007);
        image.byteRecordA(1).stepRecord(0).dataRecord({1, 2, 3});
        return writeFile("firmware.bin", image.build());
    }
    // The user picks a file in the file dialog; the window has read and judged
    // it when this returns.
    void chooseFile(const QString& path) {
        chosenFile_ = path;
        press(window(), "openFile");
        // The wait runs the event loop, which the verdict from the checking thread needs in order
        // to arrive. When no check is running it passes at once. On a timeout the macro returns
        // from this helper only, and the calling test carries on to its next check.
        QTRY_VERIFY(!window().checkingFile());
    }

  public slots:
    // The desktop's handler for web addresses, while a test stands in for it.
    void followUrl(const QUrl& url) { followed_ << url; }

  private slots:
    // Builds from the bottom up: the relay first, then the engine with the relay's opener, then
    // the window that refers to them all. chosenFile_, examiner_ and lineFacts_ are left as they
    // are, which lets a test prepare the last two before it calls this.
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        // The plain serial port is listed ahead of the USB adapter on purpose, so a test that
        // finds the adapter first knows that the window sorted them. The third field holds the
        // stable names, the fourth the adapter chip and its latency timer.
        ports_ = {{"/dev/ttyS0", "serial8250"},
                  {"/dev/ttyUSB0",
                   "ftdi_sio, USB 0403:6001 FTDI FT232R USB UART",
                   {},
                   {AdapterChip::Ftdi, 16}}};
        // Reset before the window is made, so any listing done during its construction is counted.
        listings_ = 0;
        fileDialogs_ = 0;
        portOpener_ = std::make_unique<LineObserver>();
        model_ = std::make_unique<AppModel>();
        // The engine is told only a port number. The device path the user chose reaches the opener
        // through the relay, which the window shares.
        engine_ = std::make_unique<RecordingEngine>(portOpener_->opener());
        MainWindow::Seams seams;
        // Takes the place of the modal file dialog, which no test could answer; an empty URL
        // stands for a cancelled one.
        seams.chooseFile = [this](QWidget*) {
            ++fileDialogs_;
            return chosenFile_.isEmpty() ? QUrl() : QUrl::fromLocalFile(chosenFile_);
        };
        seams.listPorts = [this] {
            ++listings_;
            return ports_;
        };
        // Left unset, the seam keeps its default and the window checks files with its own
        // examiner.
        if (examiner_) {
            seams.examineFile = examiner_;
        }
        if (lineFacts_) {
            seams.lineFacts = lineFacts_.get();
        }
        window_ = std::make_unique<MainWindow>(*engine_, *model_, *portOpener_, seams);
        // The two directions are joined only now, because both pointers lead into the window:
        // reports go to its model, and messages for the user go through the window itself.
        model_->setCallback(&window_->model());
        model_->setSender(window_.get());
        window_->show();
        // Focus, geometry and visibility mean nothing until the window is on screen. If this
        // fails, Qt Test skips the test function that would have followed.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() {
        // The callback is withdrawn before the window is destroyed, so the relay is not left
        // pointing at a model that is gone. The rest is taken down in the reverse of its
        // dependencies: the window, then the engine and the model, then the source of the opener.
        model_->setCallback(nullptr);
        window_.reset();
        engine_.reset();
        model_.reset();
        portOpener_.reset();
    }

    void startsAtStepOneWithTheDialogsWords() {
        QCOMPARE(window().windowTitle(),
                 QStringLiteral("Solvane Uploader " SOLVANE_VERSION_MAJOR_MINOR
                                ". (www.solvane.example)"));
        QCOMPARE(enabledControls(window()), kStep1Controls);
        QCOMPARE(boldHeading(window()), 1);
        QCOMPARE(child<QLabel>(window(), "heading3")->text(),
                 QStringLiteral("Step 3:Upload the file to the device"));
        QCOMPARE(child<QCheckBox>(window(), "fastSpeed")->text(),
                 QStringLiteral("Connect at 115200 Baud (Check for Ostrel)"));
        for (int step = 1; step <= 3; ++step) {
            QCOMPARE(statusLine(window(), step), QString());
        }
        // About and Exit never follow the step.
        QVERIFY(child<QPushButton>(window(), "about")->isEnabled());
        QVERIFY(child<QPushButton>(window(), "exit")->isEnabled());
    }

    // What a screen reader speaks for each control, and that each takes the focus.
    void everyControlHasAnAccessibleNameAndTheKeyboard() {
        // These widgets carry no caption of their own for a screen reader to fall back on, so each
        // must be given a name explicitly.
        const std::pair<const char*, QString> named[] = {
            {"Step 1 status", QStringLiteral("Step 1 status")},
            {"Step 2 status", QStringLiteral("Step 2 status")},
            {"Step 3 status", QStringLiteral("Step 3 status")},
            {"port", QStringLiteral("Port")},
        };
        for (const auto& [name, spoken] : named) {
            QCOMPARE(child<QWidget>(window(), name)->accessibleName(), spoken);
        }
        // The search goes by base class, so the check box is included and a button added later is
        // tested without any change here.
        for (QAbstractButton* button : window().findChildren<QAbstractButton*>()) {
            QVERIFY2(!button->text().isEmpty(), qPrintable(button->objectName()));
            QVERIFY2(button->focusPolicy() & Qt::TabFocus, qPrintable(button->objectName()));
        }
        for (const char* name : {"Step 1 status", "port"}) {
            QVERIFY(child<QWidget>(window(), name)->focusPolicy() & Qt::TabFocus);
        }
        // The keyboard alone: Space on the focused button opens the file dialog.
        child<QPushButton>(window(), "openFile")->setFocus();
        // The key goes to whatever holds the focus, not to the button by name, so this also proves
        // that the button accepted the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(fileDialogs_, 1);
    }

    void acceptedFilesShowTheirTextAndGoToStepTwo() {
        struct Case {
            const char* name;
            std::vector<uint8_t> bytes;
            QString shown;
            uint32_t dataFile;
        };
        sim::FirmwareImageBuilder quenda;
        // Each version byte is printed in decimal with at least two digits: 0x78, 0x05, 0xFF and
        // 0x00 become 120.05.255.00.
        quenda.productCode(2).version(0x7805FF00).deviceId(0x00020001);
        quenda.byteRecordA(1).stream(std::vector<uint8_t>(1024, 0x5A));
        sim::FirmwareImageBuilder unknownProduct;
        // A product code the window has no name for is still accepted; the line then shows the
        // bare version.
        unknownProduct.productCode(4).version(0x01030007).byteRecordA(1).dataRecord({1, 2});
        const Case cases[] = {
            {"quenda.bin", quenda.build(),
             QStringLiteral("Validated: Quenda firmware, version: 120.05.255.00"), 0},
            {"unknown.bin", unknownProduct.build(), QStringLiteral("01.03.00.07"), 0},
            {"data.bin", sim::buildDataFile(std::vector<uint8_t>(3000, 0x13)),
             QStringLiteral("File validated: Astronomical data for Solvane Quenda"), 1},
        };
        for (const Case& c : cases) {
            // An accepted file closes step 1, so every case needs a new window. The file is
            // written after init because init also replaces the folder.
            cleanup();
            init();
            const QString path = writeFile(c.name, c.bytes);
            chooseFile(path);
            QCOMPARE(detail(window(), 1), QString());
            QCOMPARE(statusLine(window(), 1), c.shown);
            QCOMPARE(enabledControls(window()), kStep2Controls);
            QCOMPARE(boldHeading(window()), 2);
            QCOMPARE(engine_->files, QStringList{path});
            press(window(), "connect");
            QCOMPARE(engine_->connects.size(), size_t{1});
            // The engine learns what kind of file it has only with connect: 1 for a data file, 0
            // for firmware.
            QCOMPARE(engine_->connects[0].dataFile, c.dataFile);
        }
    }

    void refusedFilesStayAtStepOneWithTheReasonBelow() {
        sim::FirmwareImageBuilder outside;
        outside.productCode(1).version(1).deviceId(0x00010007);
        outside.record({0x05, 0, 200, 4000});  // data that lies outside the payload
        struct Case {
            QString path;
            QString shown;
        };
        const Case cases[] = {
            {folder_->filePath(QStringLiteral("missing.bin")),
             QStringLiteral("Error: Unable to open the file.")},
            {writeFile("text.bin", {'h', 'e', 'l', 'l', 'o'}),
             QStringLiteral("Error: This is not a valid firmware file.")},
            {writeFile("outside.bin", outside.build()),
             QStringLiteral("Error: This is not a valid firmware file.")},
        };
        // One window takes all the bad files in turn, which shows that a refusal leaves the file
        // choice open. None of them may reach the engine.
        for (const Case& c : cases) {
            chooseFile(c.path);
            QCOMPARE(statusLine(window(), 1), c.shown);
            // Two of the cases share one status text, so the line below has to identify the file
            // by its path.
            QVERIFY2(detail(window(), 1).contains(c.path), qPrintable(detail(window(), 1)));
            QCOMPARE(enabledControls(window()), kStep1Controls);
            QVERIFY(engine_->files.isEmpty());
        }
        // The user chooses again, a good file this time: the reason goes away.
        chooseFile(firmwareFile());
        QCOMPARE(detail(window(), 1), QString());
        QCOMPARE(enabledControls(window()), kStep2Controls);
    }

    void aCancelledFileDialogChangesNothing() {
        chooseFile(QString());
        // Shows that the dialog really opened. Without this check the test would also pass if the
        // button did nothing at all.
        QCOMPARE(fileDialogs_, 1);
        QCOMPARE(statusLine(window(), 1), QString());
        QCOMPARE(enabledControls(window()), kStep1Controls);
        QVERIFY(engine_->files.isEmpty());
    }

    void aFileDroppedOnTheWindowIsChosen() {
        const QString path = firmwareFile();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        // Events are sent straight to the window and handled before sendEvent returns. They only
        // point at mime, which therefore has to outlive them.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&window(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window(), &drop);
        QTRY_VERIFY(!window().checkingFile());
        QCOMPARE(engine_->files, QStringList{path});
        QCOMPARE(enabledControls(window()), kStep2Controls);
        // Once a file is accepted, another drop is refused, as "Open file..." is.
        QDragEnterEvent again(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        // Cleared beforehand, so a true value afterwards could only come from the window.
        again.setAccepted(false);
        QApplication::sendEvent(&window(), &again);
        QVERIFY(!again.isAccepted());
    }

    void thePortListPutsUsbAdaptersFirstAndIsListedAgainWhenOpened() {
        chooseFile(firmwareFile());
        auto* box = child<PortBox>(window(), "port");
        // The list is already filled although nobody has opened it yet.
        QCOMPARE(box->count(), 2);
        // Each USB adapter's chip and latency timer after the driver's names.
        QCOMPARE(box->itemText(0),
                 QStringLiteral("/dev/ttyUSB0  (ftdi_sio, USB 0403:6001 FTDI FT232R USB UART; "
                                "FTDI chip, latency timer 16 ms)"));
        QCOMPARE(box->itemText(1), QStringLiteral("/dev/ttyS0  (serial8250)"));

        // An adapter plugged in meanwhile shows when the list is opened.
        ports_.push_back({"/dev/ttyACM0", "cdc_acm, USB 2341:0043", {}, {AdapterChip::CdcAcm, -1}});
        const int before = listings_;
        box->showPopup();
        // Asks for more listings, not for exactly one more, so the window is free to list the
        // ports twice.
        QVERIFY(listings_ > before);
        box->hidePopup();
        QCOMPARE(box->count(), 3);
        // The new USB adapter goes after the first one and ahead of the plain serial port. The
        // item's data is the bare path; the descriptive text is for the eye only.
        QCOMPARE(box->itemData(1).toString(), QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(box->itemText(1),
                 QStringLiteral("/dev/ttyACM0  (cdc_acm, USB 2341:0043; CDC-ACM device)"));
        // Refilling the list must not move the user's selection.
        QCOMPARE(box->currentIndex(), 0);
    }

    // Each port's stable names follow it as entries of their own; picking one
    // hands that name, not the kernel's, to the port opener.
    void stableNamesAreEntriesThatOpenTheSamePort() {
        const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        // Every port gets one stable name, so kernel names land on even indexes and stable names
        // on odd ones. Index 1 is the by-id name and index 3 is /dev/serial0.
        ports_ = {{"/dev/ttyUSB0", "ftdi_sio, USB 0403:6001 FTDI FT232R USB UART", {byId}},
                  {"/dev/ttyAMA0", "uart-pl011", {"/dev/serial0"}},
                  {"/dev/ttyS0", "serial8250", {"/dev/serial1"}}};
        chooseFile(firmwareFile());
        auto* box = child<PortBox>(window(), "port");
        // The window listed the earlier ports when it was built. Opening the list once brings in
        // the ones set above.
        box->showPopup();
        box->hidePopup();
        const QStringList expectedData = {"/dev/ttyUSB0", QString::fromStdString(byId),
                                          "/dev/ttyAMA0", "/dev/serial0",
                                          "/dev/ttyS0",   "/dev/serial1"};
        QStringList data;
        for (int i = 0; i < box->count(); ++i) {
            data << box->itemData(i).toString();
        }
        QCOMPARE(data, expectedData);
        QCOMPARE(box->itemText(3), QStringLiteral("/dev/serial0  (same as /dev/ttyAMA0)"));
        box->setCurrentIndex(1);
        QCOMPARE(box->chosenDevicePath(), byId);
        press(window(), "connect");
        QCOMPARE(engine_->connects.size(), size_t{1});
        QVERIFY(!engine_->lastOpen.port);
        // No such device here: the explanation names the path that was tried.
        const std::string explanation = portOpener_->openFailure().text;
        QVERIFY2(explanation.find("There is no port " + byId) != std::string::npos,
                 explanation.c_str());
    }

    // The engine gets port 1 and the speed mode; the path travels through the port
    // opener, and a port that does not open is explained below the status.
    void connectHandsTheChosenPathToThePortOpener() {
        chooseFile(firmwareFile());
        auto* box = child<PortBox>(window(), "port");
        // An entry is picked from the list first, so the path typed next has to replace a real
        // choice and not merely fill an empty box.
        box->setCurrentIndex(1);  // /dev/ttyS0 from the list
        QCOMPARE(box->chosenDevicePath(), std::string("/dev/ttyS0"));
        const QString typed = folder_->filePath(QStringLiteral("no-such-port"));
        box->setFocus();
        // With everything selected the first key replaces the old text; otherwise the typed path
        // would be joined to /dev/ttyS0.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), typed);
        QCOMPARE(QString::fromStdString(box->chosenDevicePath()), typed);
        child<QCheckBox>(window(), "fastSpeed")->click();
        press(window(), "connect");
        QCOMPARE(engine_->connects.size(), size_t{1});
        QCOMPARE(engine_->connects[0].port, 1u);
        QCOMPARE(engine_->connects[0].speedMode, 2u);
        QVERIFY(!engine_->lastOpen.port);

        // The recording engine reports nothing, so the test plays its part and delivers the
        // failure. The step must not advance, so that the user can try another port.
        window().model().showConnectionStatus(kStatusCannotOpenPort);
        QCOMPARE(statusLine(window(), 2), QStringLiteral("Error: Cannot open port."));
        QVERIFY2(!detail(window(), 2).isEmpty(), "the reason and the fix");
        QCOMPARE(enabledControls(window()), kStep2Controls);
        // Unchecked: 9600 baud; a new attempt clears the old reason.
        child<QCheckBox>(window(), "fastSpeed")->click();
        press(window(), "connect");
        QCOMPARE(engine_->connects[1].speedMode, 1u);
        // This second attempt fails to open as well, yet the line stays empty: the reason is shown
        // when the failure status arrives, not when the opener returns.
        QCOMPARE(detail(window(), 2), QString());
    }

    // Every status and showBootInfo case: the status lines it writes and the step
    // it leaves, starting from step 2 with a firmware image chosen.
    void statusLinesAndStepsForEveryNotification() {
        enum class Call { File, Connection, BootInfo, Upload, Progress };
        // The fields a and b change meaning with the call. A row such as {Progress, 12, 340} reads
        // as done and total, while a BootInfo row leaves a at 0 and puts the boot mode in b.
        struct Case {
            const char* name;
            Call call;
            uint32_t a, b;  // status; bootMode and compatible; done and total
            uint8_t compatible;
            QString line2, line3;
            const std::vector<bool>& controls;
            int bold;
        };
        const QString none;
        const Case cases[] = {
            {"connection 1", Call::Connection, 1, 0, 0, statusText(1), none, kStep2Controls, 2},
            {"connection 6", Call::Connection, 6, 0, 0, statusText(6), none, kStep2Controls, 2},
            {"connection 14", Call::Connection, 14, 0, 0, statusText(14), none, kStep2Controls, 2},
            {"connection 15", Call::Connection, 15, 0, 0, statusText(15), none, kStep3Controls, 3},
            {"connection 16", Call::Connection, 16, 0, 0, statusText(16), none, kStep3Controls, 3},
            {"connection 17", Call::Connection, 17, 0, 0, statusText(17), none, kStep3Controls, 3},
            {"connection 19", Call::Connection, 19, 0, 0, statusText(19), none, kStep2Controls, 2},
            {"connection 23", Call::Connection, 23, 0, 0, none, none, kStep2Controls, 2},
            {"upload 19", Call::Upload, 19, 0, 0, none, statusText(19), kStep4Controls, 4},
            {"upload 21", Call::Upload, 21, 0, 0, none, statusText(21), kStep2Controls, 2},
            {"upload 10", Call::Upload, 10, 0, 0, none, statusText(10), kStep2Controls, 2},
            {"upload 23", Call::Upload, 23, 0, 0, none, none, kStep2Controls, 2},
            {"boot 0, compatible", Call::BootInfo, 0, 0, 1, statusText(14), none, kStep2Controls,
             2},
            {"boot 1, compatible", Call::BootInfo, 0, 1, 1, statusText(14), none, kStep2Controls,
             2},
            {"boot 1, incompatible", Call::BootInfo, 0, 1, 0, statusText(14), statusText(18),
             kStep2Controls, 2},
            {"boot 2, compatible", Call::BootInfo, 0, 2, 1, statusText(16), none, kStep3Controls,
             3},
            {"boot 2, incompatible", Call::BootInfo, 0, 2, 0, statusText(16), statusText(18),
             kStep2Controls, 2},
            {"boot 3, compatible", Call::BootInfo, 0, 3, 1, statusText(15), none, kStep3Controls,
             3},
            {"boot 4, incompatible", Call::BootInfo, 0, 4, 0, statusText(15), statusText(18),
             kStep2Controls, 2},
            {"progress 12/340", Call::Progress, 12, 340, 0, none,
             QStringLiteral("Uploading: 12/340"), kStep2Controls, 2},
            {"progress 341/340", Call::Progress, 341, 340, 0, none,
             QStringLiteral("Uploading: 340/340"), kStep2Controls, 2},
            {"progress 0/0", Call::Progress, 0, 0, 0, none, QStringLiteral("Uploading: 0/0"),
             kStep2Controls, 2},
        };
        for (const Case& c : cases) {
            // A notification changes the step and the status lines, so a row must not inherit the
            // window of the row before it.
            cleanup();
            init();
            chooseFile(firmwareFile());
            const QString line1 = statusLine(window(), 1);
            switch (c.call) {
                case Call::File:
                    window().model().showFileStatus(c.a);
                    break;
                case Call::Connection:
                    window().model().showConnectionStatus(c.a);
                    break;
                case Call::BootInfo: {
                    BootInfo info;
                    info.bootMode = static_cast<uint8_t>(c.b);
                    info.compatible = c.compatible;
                    // The status argument is not looked at: bootMode decides.
                    window().model().showBootInfo(kStatusReadyToUpload, info);
                    break;
                }
                case Call::Upload:
                    window().model().showUploadStatus(c.a);
                    break;
                case Call::Progress:
                    window().model().showProgress(c.a, c.b);
                    break;
            }
            // These checks use QVERIFY2 with the row's name, because the line number alone would
            // not tell which of the rows failed.
            QVERIFY2(statusLine(window(), 1) == line1, c.name);
            QVERIFY2(statusLine(window(), 2) == c.line2, c.name);
            QVERIFY2(statusLine(window(), 3) == c.line3, c.name);
            QVERIFY2(enabledControls(window()) == c.controls, c.name);
            QVERIFY2(boldHeading(window()) == c.bold, c.name);
        }
    }

    // Every code reaches the line of the operation that reported it, through the
    // relay's queued calls.
    void everyStatusCodeReachesItsLineThroughTheRelay() {
        // The upper bound is included. Each code is sent as a file status and as an upload status,
        // so it has to reach two different lines.
        for (uint32_t code = 0; code <= kHighestStatus; ++code) {
            model_->onFileStatus(code);
            model_->onUploadStatus(code);
            // The calls are queued and take effect only when the event loop runs, so a plain
            // QCOMPARE would still see the previous text.
            QTRY_COMPARE(statusLine(window(), 1), statusText(code));
            QTRY_COMPARE(statusLine(window(), 3), statusText(code));
        }
        model_->onProgress(3, 7);
        // Waiting for the text comes first; the bar belongs to the same report and can then be
        // read without another wait.
        QTRY_COMPARE(statusLine(window(), 3), QStringLiteral("Uploading: 3/7"));
        auto* bar = child<QProgressBar>(window(), "progress");
        QCOMPARE(bar->maximum(), 7);
        QCOMPARE(bar->value(), 3);
    }

    void closingIsImmediateUnlessAnUploadRuns() {
        // close() returns true only when the window accepted the close event.
        QVERIFY(window().close());
        QVERIFY(!window().isVisible());
    }

    void closingDuringAnUploadAsksFirst() {
        chooseFile(firmwareFile());
        // The upload button works only from step 3, and this status is the short way there.
        window().model().showConnectionStatus(kStatusReadyToUpload);
        press(window(), "startUpload");
        QCOMPARE(engine_->uploads, 1);

        QString asked;
        // The answer is arranged before the press, because the question is modal: press does not
        // return until the box has been closed.
        answerNextMessageBox(QMessageBox::Cancel, asked);
        press(window(), "exit");
        QCOMPARE(asked, QStringLiteral("An upload is running. Closing now interrupts it and the "
                                       "device may need the upload again."));
        QVERIFY(window().isVisible());

        // Emptied so that new text proves the question was asked a second time. The first round
        // came through the Exit button, this one through closing the window, and both must ask.
        asked.clear();
        answerNextMessageBox(QMessageBox::Close, asked);
        QVERIFY(window().close());
        QVERIFY(!asked.isEmpty());
        QVERIFY(!window().isVisible());
    }

    // Qt names its own buttons in English: the close question's come from the
    // catalogue, and the port list's adapter words too, in the window's language.
    void theCloseQuestionAndThePortListSpeakTheWindowsLanguage() {
        ports_ = {{"/dev/ttyUSB0", "ftdi_sio, USB 0403:6001", {}, {AdapterChip::Ftdi, 16}}};
        // The ports were replaced just before, and nobody opens the list here, so the new entry
        // shows that a change of language refills it. Only the words after the semicolon are
        // translated; the driver's description stays as it is.
        window().setLanguage(catalogueFor("de"));
        auto* box = child<QComboBox>(window(), "port");
        QCOMPARE(box->itemText(0), QStringLiteral("/dev/ttyUSB0  (ftdi_sio, USB 0403:6001; "
                                                  "FTDI-Chip, Latenz-Timer 16 ms)"));
        chooseFile(firmwareFile());
        window().model().showConnectionStatus(kStatusReadyToUpload);
        press(window(), "startUpload");

        QStringList buttons;
        // The captions are read inside the callback, while the box still exists. Once press
        // returns the question is over.
        answerNextMessageBox(QMessageBox::Cancel, [&buttons](QMessageBox& question) {
            buttons = {question.button(QMessageBox::Close)->text(),
                       question.button(QMessageBox::Cancel)->text()};
        });
        press(window(), "exit");
        QCOMPARE(buttons, QStringList({QStringLiteral("Schließen"), QStringLiteral("Abbrechen")}));
        QVERIFY(window().isVisible());
    }

    void closingAfterTheUploadEndedDoesNotAsk() {
        chooseFile(firmwareFile());
        window().model().showConnectionStatus(kStatusReadyToUpload);
        press(window(), "startUpload");
        // An upload that ends in an error has ended all the same, so the flag must drop as it
        // would after a success.
        window().model().showUploadStatus(kStatusSyncError);
        QVERIFY(!window().uploadRunning());
        // No answer has been arranged, so a question here would hold the test up instead of
        // passing unnoticed.
        QVERIFY(window().close());
    }

    void theAboutBoxShowsTheProductAndItsLink() {
        QStringList shown;
        QString link;
        // The about box runs its own event loop inside press, so everything that looks at it has
        // to come from a timer. Polling continues until a modal dialog is there.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, [&, poll] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            poll->stop();
            // The texts are copied out now, because the labels cannot be relied on after the box
            // has closed.
            for (QLabel* label : box->findChildren<QLabel*>()) {
                shown << label->text();
            }
            link = box->findChild<QLabel*>(QStringLiteral("link"))->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("Solvane Uploader"));
            // Closes the box, without which press below would not return.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        poll->start(20);
        press(window(), "about");
        QVERIFY(
            shown.contains(QStringLiteral("Solvane Uploader v. " SOLVANE_VERSION_MAJOR_MINOR ".")));
        QVERIFY(shown.contains(QStringLiteral("- Solvane Quenda astronomical database")));
        QVERIFY(link.contains(QStringLiteral("href=\"https://www.solvane.example\"")));
        QVERIFY(window().isVisible());
    }

    // A screen reader hears "Port" on the box and on the text inside it that
    // takes the keyboard, whatever port is shown; the window is a frame.
    void screenReadersHearThePortAndAFrame() {
        chooseFile(firmwareFile());
        auto* box = child<PortBox>(window(), "port");
        // The second entry is selected so that the shown port and the name "Port" are clearly
        // different things in the checks that follow.
        box->setCurrentIndex(1);
        QAccessibleInterface* boxInterface = accessible(box);
        QCOMPARE(boxInterface->role(), QAccessible::ComboBox);
        QCOMPARE(boxInterface->text(QAccessible::Name), QStringLiteral("Port"));
        QCOMPARE(boxInterface->text(QAccessible::Value), box->currentText());
        QVERIFY(boxInterface->state().editable);
        // The text field inside the box is an accessible object of its own and the one that takes
        // the focus, so it needs the name as well.
        QAccessibleInterface* edit = accessible(box->lineEdit());
        QCOMPARE(edit->role(), QAccessible::EditableText);
        QCOMPARE(edit->text(QAccessible::Name), QStringLiteral("Port"));
        // indexOfChild gives -1 for an object that is not a child.
        QCOMPARE(boxInterface->indexOfChild(edit) >= 0, true);
        // Opening the list from the screen reader lists the ports again.
        const int before = listings_;
        // A screen reader opens the list by an accessible action and not by a mouse click, and
        // that way must refresh the ports too.
        boxInterface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QVERIFY(listings_ > before);
        box->hidePopup();

        QAccessibleInterface* frame = accessible(&window());
        QCOMPARE(frame->role(), QAccessible::Window);
        QCOMPARE(frame->text(QAccessible::Name), window().windowTitle());
    }

    // The web address is a link a screen reader can follow, and Enter follows
    // it from the keyboard.
    void theAboutBoxLinkIsALinkForEveryone() {
        // Sends https addresses to followUrl, so no browser is started. The handler is set for the
        // whole process and has to be removed again below.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "followUrl");
        followed_.clear();
        // A failed check inside the lambda returns from the lambda only. This flag, set after the
        // last check, tells the test itself that all of them were reached.
        bool checked = false;
        // A timer of zero fires from the event loop of the modal box, which press enters further
        // down.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            auto* link = box->findChild<WebLink*>(QStringLiteral("link"));
            QVERIFY(link != nullptr);
            QAccessibleInterface* linkInterface = accessible(link);
            QCOMPARE(linkInterface->role(), QAccessible::Link);
            QCOMPARE(linkInterface->text(QAccessible::Name), QStringLiteral("www.solvane.example"));
            QVERIFY(link->focusPolicy() & Qt::TabFocus);
            // The accessible press is the first way to follow the link and Return on the focused
            // link the second, so the count goes from 1 to 2.
            linkInterface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(followed_.size(), 1);
            link->setFocus(Qt::TabFocusReason);
            QTest::keyClick(link, Qt::Key_Return);
            QCOMPARE(followed_.size(), 2);
            checked = true;
            box->reject();
        });
        press(window(), "about");
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QVERIFY(checked);
        // value() yields an empty URL when an entry is absent, so a short list fails the
        // comparison and does not stop the program.
        QCOMPARE(followed_.value(0), QUrl(QStringLiteral("https://www.solvane.example")));
        QCOMPARE(followed_.value(1), followed_.value(0));
    }

    // The box opens with the keyboard on Exit, so Enter closes it and follows no
    // link; the link is one Tab away.
    void theAboutBoxOpensOnExitAndTheLinkIsATabAway() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "followUrl");
        followed_.clear();
        QString focusedFirst;
        QString focusedAfterTab;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            // The dialog may receive its focus a little after it becomes active, so the test waits
            // before asking who has it.
            QTRY_VERIFY(box->focusWidget() != nullptr);
            focusedFirst = box->focusWidget()->objectName();
            QTest::keyClick(box->focusWidget(), Qt::Key_Tab);
            focusedAfterTab = box->focusWidget()->objectName();
            // The Tab above left the focus on the link, where Return would follow the address. It
            // is put back on Exit so that Return closes the box.
            box->focusWidget()->clearFocus();
            box->findChild<QPushButton*>(QStringLiteral("exit"))->setFocus();
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        });
        press(window(), "about");
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(focusedFirst, QStringLiteral("exit"));
        QCOMPARE(focusedAfterTab, QStringLiteral("link"));
        QVERIFY(followed_.isEmpty());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // Opened again, Enter at once closes it.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                // The key is sent to the dialog itself, which passes Return on to its default
                // button.
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        press(window(), "about");
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(followed_.isEmpty());
    }

    // The check runs on a thread of its own: while it reads, the window answers
    // and nothing else can be chosen; its verdict shows when it is done.
    void aFileIsReadAndCheckedWhileTheWindowAnswers() {
        // Shared between the test and the examiner, which runs on another thread, so the gate
        // stays alive even if a failed check ends this function early.
        auto gate = std::make_shared<Gate>();
        examiner_ = [gate](const std::u16string& path) {
            gate->waitOpen();
            // After the delay the real check runs, so the verdict at the end is a genuine one.
            return examineUploadFile(path.c_str());
        };
        // init had already built a window with the default examiner. Only a rebuilt one receives
        // the seam set above.
        cleanup();
        init();
        const QString path = firmwareFile();
        chosenFile_ = path;
        // Pressed directly and not through chooseFile, which would wait for a check that cannot
        // finish while the gate is closed.
        press(window(), "openFile");
        QVERIFY(window().checkingFile());
        QVERIFY(detail(window(), 1).contains(path));
        // All seven controls that enabledControls reports on are off while the check runs.
        QCOMPARE(enabledControls(window()), std::vector<bool>(7, false));
        // The window goes on answering: its about box opens and closes.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        press(window(), "about");
        QVERIFY(window().checkingFile());
        // A second file dropped meanwhile is not taken.
        window().acceptChosenFile(QUrl::fromLocalFile(folder_->filePath("other.bin")));
        gate->open();
        QTRY_VERIFY(!window().checkingFile());
        QCOMPARE(engine_->files, QStringList{path});
        QCOMPARE(enabledControls(window()), kStep2Controls);
        QCOMPARE(detail(window(), 1), QString());
        // Would otherwise be handed to the window of the next test, since init passes on whatever
        // is set here.
        examiner_ = nullptr;
    }

    // A file whose name is not UTF-8 (made under a Latin-1 locale) is opened by
    // its own bytes, and the engine gets a path that opens it too.
    void aFileNameThatIsNotUtf8Opens() {
        // Built by hand and not with firmwareFile, because writeFile passes the name through a
        // QString, which cannot carry a byte that is not UTF-8.
        sim::FirmwareImageBuilder image;
        image.productCode(1).version(0x01030007).deviceId(0x00010007);
        image.byteRecordA(1).stepRecord(0).dataRecord({1, 2, 3});
        // The lone byte 0xE9 is an accented e in Latin-1 but not valid UTF-8 before a hyphen. The
        // hyphen also ends the hex escape, which would swallow any hex digit that came next.
        const std::string bytes = folder_->path().toStdString() + "/caf\xe9-firmware.bin";
        QVERIFY(sim::writeBytesToFile(bytes, image.build()));
        QUrl url = QUrl::fromLocalFile(folder_->path());
        // Only percent encoding can carry the raw byte through a URL, so the folder's path is
        // taken in encoded form and %E9 is added to it as text.
        url.setPath(url.path(QUrl::FullyEncoded) + QStringLiteral("/caf%E9-firmware.bin"),
                    QUrl::TolerantMode);
        QMimeData mime;
        mime.setUrls({url});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&window(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window(), &drop);
        QTRY_VERIFY(!window().checkingFile());
        // Qt lists a folder by decoded names, so it cannot remove this file itself.
        const auto removeFile = qScopeGuard([&] { ::unlink(bytes.c_str()); });
        QCOMPARE(statusLine(window(), 1),
                 QStringLiteral("Validated: Orlan Firmware, version: 01.03.00.07"));
        QCOMPARE(engine_->files.size(), 1);
        const std::u16string enginePath = engine_->files[0].toStdU16String();
        // Turns the engine's UTF-16 path back into bytes. Equality shows that the odd byte
        // survived the whole way from the URL to the engine.
        QCOMPARE(fileNameToBytes(enginePath.c_str()), bytes);
    }

    // The line below a refused file says what is wrong with it and where it is,
    // not the status again, and the window shows all of it.
    void aRefusedFileSaysWhyWhole() {
        sim::FirmwareImageBuilder outside;
        outside.productCode(1).version(1).deviceId(0x00010007);
        outside.record({0x05, 0, 200, 4000});
        // At 64 bytes this is long enough not to be refused for its length, so the reason given
        // has to be how the file begins.
        std::vector<uint8_t> wrongMagic(64, 0x20);
        // The name ends like a firmware file's, so only looking at the entry itself can show that
        // it is a folder.
        QDir(folder_->path()).mkdir(QStringLiteral("a folder.bin"));
        struct Case {
            QString path;
            QString reason;
        };
        const Case cases[] = {
            {folder_->filePath(QStringLiteral("missing.bin")),
             QStringLiteral("there is no such file")},
            {folder_->filePath(QStringLiteral("a folder.bin")),
             QStringLiteral("this is a folder, not a file")},
            {writeFile("short.bin", {'h', 'e', 'l', 'l', 'o'}),
             QStringLiteral("the file is shorter than the header of a firmware image or data "
                            "file")},
            {writeFile("text.bin", wrongMagic),
             QStringLiteral("the file begins neither as a firmware image nor as an "
                            "astronomical data file")},
            {writeFile("outside.bin", outside.build()), QStringLiteral("record 1")},
        };
        // Starts at the preferred size, so no spare height can hide a label that is cut off.
        window().resize(window().sizeHint());
        auto* label = child<QLabel>(window(), "Step 1 detail");
        for (const Case& c : cases) {
            chooseFile(c.path);
            const QString shown = detail(window(), 1);
            // Only the start is compared. For the last case this fixes the record number and
            // leaves the rest of the sentence free.
            QVERIFY2(shown.startsWith(c.path + QStringLiteral(": ") + c.reason), qPrintable(shown));
            QVERIFY2(!shown.contains(QStringLiteral("Error")), qPrintable(shown));
            // A label at least as high as its wrapped text needs at the present width shows every
            // line. The layout settles in the event loop, hence the wait.
            QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
            QVERIFY(window().rect().contains(label->geometry()));
        }
    }

    // A long explanation below the port is shown whole: the window grows for it.
    void theWindowGrowsForALongExplanation() {
        chooseFile(firmwareFile());
        window().resize(window().sizeHint());
        const int before = window().height();
        auto* box = child<PortBox>(window(), "port");
        const QString missing = folder_->filePath(
            QStringLiteral("a-folder-with-a-long-name/and-another-one-inside-it/ttyUSB-GONE"));
        box->setEditText(missing);
        // The attempt has to come before the status: it is during the opening that the relay
        // learns why the path failed, and the status then brings that reason to the screen.
        press(window(), "connect");
        window().model().showConnectionStatus(kStatusCannotOpenPort);
        auto* label = child<QLabel>(window(), "Step 2 detail");
        QVERIFY(label->text().contains(missing));
        // Read without waiting, so the window must already have grown when showConnectionStatus
        // returns.
        QVERIFY(window().height() > before);
        QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(window().rect().contains(label->geometry()));
    }

    // A basic upload that stopped at a type it does not know, with records it
    // could send after it, says how many were not sent; the streamed upload and
    // a combined image's streamed part say nothing.
    void aBasicUploadThatStoppedEarlySaysWhatWasNotSent() {
        struct Case {
            const char* name;
            std::vector<std::pair<uint8_t, uint16_t>> records;  // type, length
            uint32_t deviceId;
            QString note;
        };
        const QString none;
        // Records are counted from 1. The types run 1, 6, 12, 1, 6, so the upload stops at record
        // 3 and two records are left behind it, which are the numbers in the expected note.
        const std::vector<std::pair<uint8_t, uint16_t>> typeTwelve = {
            {1, 1}, {6, 0}, {12, 0}, {1, 1}, {6, 0}};
        const Case cases[] = {
            {"basic upload, type 12 then two records", typeTwelve, 0x00010007,
             QStringLiteral("The upload stopped at record 3 (type 12), a type this device's "
                            "upload does not know: the 2 records after it were not sent.")},
            {"streamed upload of the same image", typeTwelve, 0x00020001, none},
            {"basic upload, combined image", {{1, 1}, {8, 0}, {9, 0}, {1, 1}}, 0x00010007, none},
        };
        for (const Case& c : cases) {
            cleanup();
            init();
            sim::FirmwareImageBuilder image;
            // The image carries both device ids and fits either device, so the id reported in
            // BootInfo alone decides which kind of upload a case describes.
            image.productCode(1).version(1).deviceId(0x00010007).deviceId(0x00020001);
            for (const auto& [type, length] : c.records) {
                image.record({type, 0, length, 0});
            }
            image.appendPayload(std::vector<uint8_t>(16, 0x11));
            chooseFile(writeFile("image.bin", image.build()));
            QVERIFY2(engine_->files.size() == 1, qPrintable(detail(window(), 1)));
            BootInfo info;
            info.deviceId = c.deviceId;
            // Boot mode 3 together with compatible leads to step 3, where the upload can be
            // started.
            info.bootMode = 3;
            info.compatible = 1;
            window().model().showBootInfo(kStatusReadyToUpload, info);
            press(window(), "startUpload");
            window().model().showProgress(2, 2);
            // The note must not show up while the upload is still running, not even at 2 of 2;
            // only the final status brings it.
            QVERIFY2(detail(window(), 3).isEmpty(), c.name);
            window().model().showUploadStatus(kStatusUploadFinished);
            QVERIFY2(detail(window(), 3) == c.note, qPrintable(detail(window(), 3)));
            // The note is an addition. The status line still says that the upload finished.
            QCOMPARE(statusLine(window(), 3), statusText(kStatusUploadFinished));
        }
    }

    // Other programs that hold the device without a lock are named below the
    // status once the port is open, before the first frame, and the connection
    // goes ahead; the next connection starts without the old warning.
    void programsSharingThePortAreNamedBeforeConnecting() {
        // Has to exist before init runs, because only there is its address passed to the window.
        lineFacts_ = std::make_unique<LineFactsFixture>();
        const std::string warning =
            "Warning: other programs have /dev/ttyUSB0 open without a lock: indiserver "
            "(process 4242). The upload goes ahead, but two programs reading one line take each "
            "other's bytes: close them if the upload fails.";
        cleanup();
        init();
        chooseFile(firmwareFile());
        // A first attempt with nobody else on the port, which fails.
        press(window(), "connect");
        window().model().showConnectionStatus(kStatusConnecting);
        QCOMPARE(detail(window(), 2), QString());
        // The closed connection returns the window to step 2, which is what makes a second attempt
        // possible.
        window().model().showConnectionStatus(kStatusConnectionClosed);
        QCOMPARE(enabledControls(window()), kStep2Controls);

        // Changes the object the window already refers to, so no rebuild is needed for the next
        // attempt to see the warning.
        lineFacts_->shared = {"shared-use", warning};
        press(window(), "connect");
        window().model().showConnectionStatus(kStatusOpeningPort);
        // While the port is still being opened nothing is shown, although the fixture already
        // holds the warning. It appears with the next status.
        QCOMPARE(detail(window(), 2), QString());
        window().model().showConnectionStatus(kStatusConnecting);
        QCOMPARE(detail(window(), 2), QString::fromStdString(warning));
        auto* label = child<QLabel>(window(), "Step 2 detail");
        QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
        BootInfo info;
        info.deviceId = 0x00010007;
        info.bootMode = 3;
        info.compatible = 1;
        window().model().showBootInfo(kStatusReadyToUpload, info);
        QCOMPARE(enabledControls(window()), kStep3Controls);
        // Moving on to step 3 must not wipe the warning, which still matters for the upload to
        // come.
        QCOMPARE(detail(window(), 2), QString::fromStdString(warning));
        lineFacts_.reset();
    }

    // A port that fails under an upload is told at once, Disconnect is offered,
    // and the closed connection leads back to step 2.
    void aPortLostDuringAnUploadLeadsBackToStepTwo() {
        chooseFile(firmwareFile());
        window().model().showConnectionStatus(kStatusReadyToUpload);
        press(window(), "startUpload");
        // Outside an upload the message is not the window's concern; here it is.
        window().sendUserMessage(kUserMsgPortFailed, 0);
        QTRY_VERIFY(!detail(window(), 3).isEmpty());
        QVERIFY(detail(window(), 3)
                    .startsWith(QStringLiteral("The serial port went away during the upload: ")));
        // Disconnect is the way out that is left to the user once the port has failed.
        QVERIFY(child<QPushButton>(window(), "disconnect")->isEnabled());
        press(window(), "disconnect");
        QCOMPARE(engine_->disconnects, 1);
        // The engine only counted the disconnect, so the test delivers the status that a real one
        // would report afterwards.
        window().model().showConnectionStatus(kStatusConnectionClosed);
        QCOMPARE(enabledControls(window()), kStep2Controls);
        QVERIFY(window().close());  // no upload runs any more: no question
    }
};

// Creates the QApplication the widgets need and runs the tests. Because the class with Q_OBJECT is
// defined in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(DesktopWindowTest)
#include "desktop_window_test.moc"
