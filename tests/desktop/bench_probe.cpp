// Measures the desktop program for BENCHMARKS.md (scripts/desktop-bench.sh runs
// it): the moment its window is shown, its CPU while connected and idle, and its
// peak resident memory through an upload of a streamed image of the given size.
// It is the program's own start-up (DesktopSession) and window, driven through the
// same seams as the tests.
//
//   desktop_bench_probe DEVICE_PATH STREAM_KIB IDLE_SECONDS
#include <sys/resource.h>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include "desktop/desktop_session.h"
#include "sim/image_builder.h"
#include "window_driver.h"

using namespace desktop_test;

namespace {

constexpr int kDeadlineMs = 600000;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long long realtimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The process's own high-water mark (VmHWM). ru_maxrss can carry the size of the
// process that started this one across exec.
long peakResidentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

std::vector<uint8_t> streamedImage(size_t streamBytes) {
    std::vector<uint8_t> stream(streamBytes);
    for (size_t i = 0; i < stream.size(); ++i) {
        stream[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    }
    sim::FirmwareImageBuilder image;
    image.productCode(2).version(0x01040002).deviceId(0x00020001);
    // Whole 1024-byte chunks, so that the last chunk needs no bytes after the stream.
    image.byteRecordA(0x21).stream(stream);
    return image.build();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DEVICE_PATH STREAM_KIB IDLE_SECONDS\n", argv[0]);
        return 2;
    }
    const std::string device = argv[1];
    const size_t streamBytes = std::stoul(argv[2]) * 1024;
    const int idleSeconds = std::stoi(argv[3]);
    QTemporaryDir files;
    const QString imagePath = files.filePath(QStringLiteral("stream.bin"));

    MainWindow::Seams seams;
    seams.chooseFile = [&](QWidget*) { return QUrl::fromLocalFile(imagePath); };
    seams.listPorts = listSerialPorts;
    DesktopSession session(seams);
    MainWindow& window = session.window();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    std::printf("shown_realtime_ns %lld\n", realtimeNs());
    std::fflush(stdout);

    sim::writeBytesToFile(imagePath.toStdString(), streamedImage(streamBytes));
    press(window, "openFile");
    if (!QTest::qWaitFor([&] { return !window.checkingFile(); }, 60000)) {
        std::fprintf(stderr, "the file was never judged\n");
        return 1;
    }
    if (child<QPushButton>(window, "openFile")->isEnabled()) {
        std::fprintf(stderr, "the image was refused: %s\n", qPrintable(detail(window, 1)));
        return 1;
    }
    child<PortBox>(window, "port")->setEditText(QString::fromStdString(device));
    child<QCheckBox>(window, "fastSpeed")->setChecked(true);
    press(window, "connect");
    auto* start = child<QPushButton>(window, "startUpload");
    if (!QTest::qWaitFor([&] { return start->isEnabled(); }, kDeadlineMs)) {
        std::fprintf(stderr, "the device did not become ready\n");
        return 1;
    }
    // Connected and idle: only the heartbeat and the serial reader's wait run.
    const double idleBefore = cpuSeconds();
    // The program's own event loop, as exec() runs it (QTest::qWait would poll).
    QEventLoop idle;
    QTimer::singleShot(idleSeconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double idleCpu = cpuSeconds() - idleBefore;
    std::printf("idle_cpu_percent %.3f\n", 100.0 * idleCpu / idleSeconds);

    press(window, "startUpload");
    auto* finish = child<QPushButton>(window, "finishDisconnect");
    if (!QTest::qWaitFor([&] { return finish->isEnabled(); }, kDeadlineMs)) {
        std::fprintf(stderr, "the upload did not finish\n");
        return 1;
    }
    std::printf("peak_resident_kib %ld\n", peakResidentKib());
    window.close();
    session.shutDown();
    return 0;
}
