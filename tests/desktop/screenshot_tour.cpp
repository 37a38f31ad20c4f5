// Takes the desktop window's pictures for the README: the four steps and the
// about box, against a simulated device that keeps line time (simulate --pace),
// so that step 3 is caught mid-upload with the progress bar part-way.
//
// Then a refused file, a port that is not there, and a second device that drops
// the line mid-upload, as a pulled adapter does. Last, a port another program
// holds and one the user may not open: the tour's own opener refuses the port,
// and the explanation is made by the shared words from facts the tour gives (a
// superuser is never refused, and the holder of a pseudo-terminal would be the
// tour itself).
//
//   desktop_screenshot_tour DEVICE_PATH OUTPUT_FOLDER HANGING_UP_DEVICE_PATH
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "app/port_advice_texts.h"
#include "app/translation.h"
#include "desktop/desktop_session.h"
#include "sim/image_builder.h"
#include "window_driver.h"

using namespace desktop_test;

namespace {

constexpr int kDeadlineMs = 120000;

// A Quenda firmware image with a stream long enough to be caught mid-upload.
std::vector<uint8_t> sampleImage() {
    std::vector<uint8_t> stream(48 * 1024);
    for (size_t i = 0; i < stream.size(); ++i) {
        stream[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    }
    sim::FirmwareImageBuilder image;
    image.productCode(2).version(0x01040002).deviceId(0x00020001);
    image.byteRecordA(0x21).valueRecord32(0x08004000).stream(stream);
    image.appendPayload(std::vector<uint8_t>(1024, 0xFF));
    return image.build();
}

bool waitFor(const char* what, const std::function<bool()>& condition) {
    if (QTest::qWaitFor(condition, kDeadlineMs)) {
        return true;
    }
    std::fprintf(stderr, "gave up waiting for %s\n", what);
    return false;
}

// The pictures of a language other than English are named desktop-de-..., desktop-ja-...
QString picturePrefix = QStringLiteral("desktop-");

bool save(QWidget& widget, const QString& folder, const char* name) {
    QString fileName = QString::fromUtf8(name);
    fileName.replace(QStringLiteral("desktop-"), picturePrefix);
    const QString path = QDir(folder).filePath(fileName);
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// What the window learns of the line: the session's observer, except that a
// failed open is explained from the facts given here, as the system would tell
// them on a user's machine.
class GivenOpenFacts : public iLineFacts {
  public:
    PortNotice openFailure() const override {
        const PortNotice seen = line->openFailure();
        if (seen.text.empty()) {
            return seen;
        }
        return {seen.cause, explainPortOpenFailure(line->exchange().port, facts)};
    }
    PortNotice sharedUse() const override { return line->sharedUse(); }
    ExchangeFacts exchange() const override { return line->exchange(); }

    const iLineFacts* line = nullptr;  // the session's, once it exists
    PortOpenFacts facts;
};

// Connects to a port the tour's opener refuses as the given facts say, and
// saves the window with its explanation, which must be the shared words and
// shown whole.
bool refusedPortShot(MainWindow& window, std::atomic<PortOpenFailure>& refusal,
                     GivenOpenFacts& given, const PortOpenFacts& facts, const QString& folder,
                     const char* name) {
    refusal = facts.failure;
    given.facts = facts;
    const QString port = QStringLiteral("/dev/ttyUSB0");
    child<PortBox>(window, "port")->setEditText(port);
    // In the window's language, as the window shows it.
    const QString expected = QString::fromStdString(
        translate(window.language(), explainPortOpenFailure(port.toStdString(), facts)));
    press(window, "connect");
    if (!waitFor("the refused port to be explained",
                 [&] { return detail(window, 2) == expected; })) {
        std::fprintf(stderr, "shown instead: %s\n", qPrintable(detail(window, 2)));
        return false;
    }
    auto* label = child<QLabel>(window, "Step 2 detail");
    if (!waitFor("the explanation to be shown whole",
                 [&] { return label->height() >= label->heightForWidth(label->width()); })) {
        return false;
    }
    return save(window, folder, name);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: %s DEVICE_PATH OUTPUT_FOLDER HANGING_UP_DEVICE_PATH [LANGUAGE]\n",
                     argv[0]);
        return 2;
    }
    const Catalogue* language = argc == 5 ? catalogueFor(argv[4]) : nullptr;
    if (language != nullptr) {
        picturePrefix = QStringLiteral("desktop-%1-").arg(QString::fromUtf8(language->code));
    }
    const std::string device = argv[1];
    const std::string hangingUp = argv[3];
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir files;
    const QString imagePath = files.filePath(QStringLiteral("orlan-quenda-1.4.bin"));
    sim::writeBytesToFile(imagePath.toStdString(), sampleImage());
    const QString notAnImage = files.filePath(QStringLiteral("notes-about-the-mount.txt"));
    sim::writeBytesToFile(notAnImage.toStdString(),
                          std::vector<uint8_t>(200, static_cast<uint8_t>('x')));
    QString chosen = notAnImage;

    MainWindow::Seams seams;
    seams.language = language;
    seams.chooseFile = [&](QWidget*) { return QUrl::fromLocalFile(chosen); };
    seams.listPorts = [device, hangingUp] {
        std::vector<SerialPortInfo> ports = listSerialPorts();
        ports.push_back({device, "simulated device"});
        ports.push_back({hangingUp, "simulated device that hangs up"});
        return ports;
    };
    DesktopSession session(seams);
    MainWindow& window = session.window();
    window.show();
    window.resize(window.sizeHint());
    bool ok = QTest::qWaitForWindowExposed(&window);
    ok = save(window, folder, "desktop-step1-select-file.png") && ok;

    auto chooseFile = [&](const QString& path) {
        chosen = path;
        press(window, "openFile");
        return waitFor("the file to be judged", [&] { return !window.checkingFile(); });
    };
    if (!chooseFile(notAnImage)) {
        return 1;
    }
    ok = save(window, folder, "desktop-refused-file.png") && ok;
    if (!chooseFile(imagePath)) {
        return 1;
    }
    auto* box = child<PortBox>(window, "port");
    box->setEditText(QStringLiteral("/dev/ttyUSB7"));
    press(window, "connect");
    if (!waitFor("the missing port to be explained",
                 [&] { return !detail(window, 2).isEmpty(); })) {
        return 1;
    }
    ok = save(window, folder, "desktop-missing-port.png") && ok;
    box->refresh();
    box->setCurrentIndex(box->findData(QString::fromStdString(device)));
    child<QCheckBox>(window, "fastSpeed")->setChecked(true);
    press(window, "connect");
    if (!waitFor("the device to be ready",
                 [&] { return child<QPushButton>(window, "startUpload")->isEnabled(); })) {
        return 1;
    }
    ok = save(window, folder, "desktop-step2-connect.png") && ok;

    press(window, "startUpload");
    auto* bar = child<QProgressBar>(window, "progress");
    if (!waitFor("the upload to be part-way",
                 [&] { return bar->maximum() > 1 && bar->value() * 5 >= bar->maximum() * 2; })) {
        return 1;
    }
    ok = save(window, folder, "desktop-step3-upload.png") && ok;

    if (!waitFor("the upload to finish",
                 [&] { return child<QPushButton>(window, "finishDisconnect")->isEnabled(); })) {
        return 1;
    }
    ok = save(window, folder, "desktop-step4-finished.png") && ok;

    QTimer::singleShot(300, [&] {
        if (QWidget* about = QApplication::activeModalWidget()) {
            ok = save(*about, folder, "desktop-about.png") && ok;
            QTest::keyClick(about, Qt::Key_Escape);
        }
    });
    press(window, "about");

    press(window, "finishDisconnect");
    window.close();
    session.shutDown();

    // A new window for the device that drops the line mid-upload.
    DesktopSession second(seams);
    MainWindow& next = second.window();
    next.show();
    next.resize(next.sizeHint());
    ok = QTest::qWaitForWindowExposed(&next) && ok;
    chosen = imagePath;
    press(next, "openFile");
    if (!waitFor("the file to be judged again", [&] { return !next.checkingFile(); })) {
        return 1;
    }
    auto* nextBox = child<PortBox>(next, "port");
    nextBox->refresh();
    nextBox->setCurrentIndex(nextBox->findData(QString::fromStdString(hangingUp)));
    child<QCheckBox>(next, "fastSpeed")->setChecked(true);
    press(next, "connect");
    if (!waitFor("the second device to be ready",
                 [&] { return child<QPushButton>(next, "startUpload")->isEnabled(); })) {
        return 1;
    }
    press(next, "startUpload");
    if (!waitFor("the port to go away", [&] { return !detail(next, 3).isEmpty(); })) {
        return 1;
    }
    ok = save(next, folder, "desktop-port-gone.png") && ok;
    press(next, "disconnect");
    waitFor("the step after the lost port", [&] { return nextBox->isEnabled(); });
    next.close();
    second.shutDown();

    // A third window, whose ports are refused as the facts below say.
    std::atomic<PortOpenFailure> refusal{PortOpenFailure::InUse};
    PortOpener refusingOpener = [&refusal](uint8_t, uint32_t) {
        PortOpenResult result;
        result.failure = refusal.load();
        const bool held = result.failure == PortOpenFailure::InUse;
        result.systemError = held ? EBUSY : EACCES;
        result.error = held ? "Device or resource busy" : "Permission denied";
        return result;
    };
    GivenOpenFacts given;
    MainWindow::Seams refusedSeams = seams;
    refusedSeams.lineFacts = &given;
    DesktopSession third(refusedSeams, refusingOpener);
    given.line = &third.line();
    MainWindow& refused = third.window();
    refused.show();
    refused.resize(refused.sizeHint());
    ok = QTest::qWaitForWindowExposed(&refused) && ok;
    press(refused, "openFile");
    if (!waitFor("the file to be judged once more", [&] { return !refused.checkingFile(); })) {
        return 1;
    }
    PortOpenFacts held;
    held.failure = PortOpenFailure::InUse;
    held.error = "Device or resource busy";
    held.holders = {{812, "gpsd"}};
    ok = refusedPortShot(refused, refusal, given, held, folder, "desktop-port-held.png") && ok;
    PortOpenFacts notAllowed;
    notAllowed.failure = PortOpenFailure::PermissionDenied;
    notAllowed.error = "Permission denied";
    notAllowed.permission = {PermissionCause::NotInGroup, "dialout"};
    ok = refusedPortShot(refused, refusal, given, notAllowed, folder,
                         "desktop-permission-refused.png") &&
         ok;
    refused.close();
    third.shutDown();
    return ok ? 0 : 1;
}
