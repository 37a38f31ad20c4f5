// The whole application in this process: start-up, the real dialog driven as a
// user drives it (the file dialog included), the real engine and its threads,
// and a simulated device behind an in-memory serial line. Checks what the device
// received, what the dialog showed, and that shutdown leaves no thread behind,
// even when the dialog is closed in the middle of an upload.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app_driver.h"
#include "sim/device_core.h"
#include "sim/image_builder.h"
#include "support/memory_port.h"
#include "ui/application.h"

namespace {

constexpr uint32_t kHandset = sim::kDefaultIdentification;
constexpr size_t kStreamChunk = 256;

// The simulated device at the far end of an in-memory line; the port number and
// speed of every opening are kept.
class SimulatedDevice {
  public:
    explicit SimulatedDevice(const sim::DeviceConfig& config) : core_(config) {
        line_->device = [this](const uint8_t* bytes, size_t count, std::vector<uint8_t>& answer) {
            uint32_t baud = sim::kLowSpeed;
            {
                std::lock_guard<std::mutex> guard(line_->lock);
                if (!line_->speeds.empty()) {
                    baud = line_->speeds.back();
                }
            }
            std::lock_guard<std::mutex> guard(lock_);
            core_.feed(bytes, count, baud, answer);
        };
    }

    PortOpener opener() {
        PortOpener memory = memoryOpener(line_);
        return [this, memory](uint8_t port, uint32_t baud) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                openedPorts_.push_back(port);
            }
            return memory(port, baud);
        };
    }

    sim::DeviceContent content() {
        std::lock_guard<std::mutex> guard(lock_);
        return core_.content();
    }
    std::vector<uint8_t> openedPorts() {
        std::lock_guard<std::mutex> guard(lock_);
        return openedPorts_;
    }
    std::vector<uint32_t> speeds() {
        std::lock_guard<std::mutex> guard(line_->lock);
        return line_->speeds;
    }
    bool portClosedAsOftenAsOpened() {
        std::lock_guard<std::mutex> guard(line_->lock);
        return line_->opens > 0 && line_->opens == line_->closes;
    }

  private:
    std::shared_ptr<MemoryLine> line_ = std::make_shared<MemoryLine>();
    std::mutex lock_;
    sim::DeviceCore core_;
    std::vector<uint8_t> openedPorts_;
};

// Bytes 0, 1, 2, ... wrapping at 251, so that a shifted byte shows up.
std::vector<uint8_t> patternBytesForTest(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(i % 251);
    }
    return bytes;
}

sim::DeviceConfig handset() {
    sim::DeviceConfig config;
    config.transferParams[2] = kStreamChunk;
    return config;
}

// Runs the application on this thread while user() acts from another, and keeps
// the threads the application started: those that appeared by the time its
// dialog showed, and those that appeared while user() connected.
class ApplicationRun {
  public:
    template <typename User>
    int run(PortOpener opener, User user) {
        const std::set<DWORD> before = runningThreads();
        std::thread driver([&] {
            HWND main = waitForWindow([] { return findDialogByCaption(kMainCaption); });
            if (main == nullptr) {
                return;
            }
            application_ = threadsAddedBetween(before, runningThreads());
            application_.erase(GetCurrentThreadId());
            user(main, *this);
            // Whatever happened, the run ends.
            if (IsWindow(main)) {
                clickButton(main, IDC_EXIT);
            }
        });
        int exitCode = runApplication(thisModule(), initCommonControls, std::move(opener));
        driver.join();
        return exitCode;
    }

    // Called by the user around a connection: the serial reader appears then.
    void beforeConnect() { beforeConnect_ = runningThreads(); }
    void whileConnected() {
        for (DWORD id : threadsAddedBetween(beforeConnect_, runningThreads())) {
            application_.insert(id);
        }
    }

    const std::set<DWORD>& applicationThreads() const { return application_; }

  private:
    std::set<DWORD> application_;
    std::set<DWORD> beforeConnect_;
};

struct UserView {
    bool fileValidated = false;
    bool connected = false;
    bool finished = false;
    bool onlyFinishStepLeft = false;
    bool disconnected = false;
};

class ApplicationUploadTest : public testing::Test {
  protected:
    ScratchFolder folder_;
};

TEST_F(ApplicationUploadTest, UserUploadsAFirmwareImage) {
    const std::vector<uint8_t> sync = {0x01, 0x11, 0x13, 0xFF};
    const std::vector<uint8_t> stream = patternBytesForTest(3 * kStreamChunk);
    sim::FirmwareImageBuilder image;
    image.productCode(2).version(0x01040002).deviceId(kHandset);
    image.byteRecordA(0x21).valueRecord32(0x08004000).syncRecord(sync).byteRecordB(0x22);
    image.stream(stream);
    ASSERT_TRUE(image.writeFile(folder_.file("quenda.bin")));

    SimulatedDevice device(handset());
    ApplicationRun app;
    UserView seen;
    int exitCode = app.run(device.opener(), [&](HWND main, ApplicationRun& run) {
        seen.fileValidated =
            chooseFile(main, folder_.file("quenda.bin").wstring()) &&
            waitForText(main, IDC_FILE_STATUS, L"Validated: Quenda firmware, version: 01.04.00.02");
        selectPort(main, 7);
        run.beforeConnect();
        clickButton(main, IDC_CONNECT);
        seen.connected =
            waitForText(main, IDC_CONNECTION_STATUS, L"Connected: Ready to upload firmware");
        run.whileConnected();
        clickButton(main, IDC_START_UPLOAD);
        seen.finished = waitForText(main, IDC_UPLOAD_STATUS, L"Upload finished.");
        seen.onlyFinishStepLeft = IsWindowEnabled(GetDlgItem(main, IDC_FINISH_DISCONNECT)) &&
                                  !IsWindowEnabled(GetDlgItem(main, IDC_START_UPLOAD)) &&
                                  !IsWindowEnabled(GetDlgItem(main, IDC_CONNECT));
        clickButton(main, IDC_FINISH_DISCONNECT);
        seen.disconnected = waitForText(main, IDC_CONNECTION_STATUS, L"Connection closed");
    });

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(seen.fileValidated);
    EXPECT_TRUE(seen.connected);
    EXPECT_TRUE(seen.finished);
    EXPECT_TRUE(seen.onlyFinishStepLeft);
    EXPECT_TRUE(seen.disconnected);
    EXPECT_EQ(device.openedPorts(), std::vector<uint8_t>{7});
    EXPECT_EQ(device.speeds().front(), sim::kLowSpeed);
    const sim::DeviceContent content = device.content();
    const std::vector<sim::ReceivedRecord> records = {
        {0x16, {0x21}}, {0x19, {0x00, 0x40, 0x00, 0x08}}, {0x18, sync}, {0x17, {0x22}}};
    EXPECT_EQ(content.records, records);
    EXPECT_EQ(content.stream, stream);
    EXPECT_EQ(content.garbledBytes, 0u);
    EXPECT_TRUE(device.portClosedAsOftenAsOpened());
    EXPECT_GE(app.applicationThreads().size(), 3u) << "heartbeat, engine and serial reader";
    EXPECT_TRUE(stillRunning(app.applicationThreads()).empty());
}

TEST_F(ApplicationUploadTest, UserUploadsADataFileAtTheHigherSpeed) {
    sim::DeviceConfig config = handset();
    // The box ticked, the port opens at 115200 baud: the device listens at that speed.
    config.initialBaud = sim::kHighSpeed;
    config.blockSize = 64;
    config.chunkSize = 16;
    const std::vector<uint8_t> data = patternBytesForTest(300);  // five blocks, the last short
    ASSERT_TRUE(sim::writeBytesToFile(folder_.file("stars.bin"), sim::buildDataFile(data)));

    SimulatedDevice device(config);
    ApplicationRun app;
    UserView seen;
    int exitCode = app.run(device.opener(), [&](HWND main, ApplicationRun& run) {
        seen.fileValidated = chooseFile(main, folder_.file("stars.bin").wstring()) &&
                             waitForText(main, IDC_FILE_STATUS,
                                         L"File validated: Astronomical data for Solvane Quenda");
        clickButton(main, IDC_FAST_SPEED);
        run.beforeConnect();
        clickButton(main, IDC_CONNECT);
        seen.connected =
            waitForText(main, IDC_CONNECTION_STATUS, L"Connected: Ready to upload data file");
        run.whileConnected();
        clickButton(main, IDC_START_UPLOAD);
        seen.finished = waitForText(main, IDC_UPLOAD_STATUS, L"Upload finished.");
    });

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(seen.fileValidated);
    EXPECT_TRUE(seen.connected);
    EXPECT_TRUE(seen.finished);
    EXPECT_EQ(device.openedPorts(), std::vector<uint8_t>{1});
    EXPECT_EQ(device.speeds().front(), sim::kHighSpeed);
    const sim::DeviceContent content = device.content();
    EXPECT_EQ(content.dataFile(), data);
    EXPECT_EQ(content.confirmedBlocks(), 5u);
    // Still connected when the dialog closed: shutdown closed the port.
    EXPECT_TRUE(device.portClosedAsOftenAsOpened());
    EXPECT_TRUE(stillRunning(app.applicationThreads()).empty());
}

TEST_F(ApplicationUploadTest, ClosingTheDialogDuringAnUploadLeavesNoThreadBehind) {
    sim::FirmwareImageBuilder image;
    image.productCode(2).version(0x01040002).deviceId(kHandset);
    for (uint8_t i = 0; i < 40; ++i) {
        image.byteRecordA(i);
    }
    image.stream(patternBytesForTest(kStreamChunk));
    ASSERT_TRUE(image.writeFile(folder_.file("long.bin")));
    sim::DeviceConfig config = handset();
    // The device falls silent part way through the records: the upload waits
    // for an answer that never comes, as it would on a device that hangs.
    config.faults.silentFromFrame = 20;

    SimulatedDevice device(config);
    ApplicationRun app;
    bool uploading = false;
    int exitCode = app.run(device.opener(), [&](HWND main, ApplicationRun& run) {
        if (!chooseFile(main, folder_.file("long.bin").wstring())) {
            return;
        }
        run.beforeConnect();
        clickButton(main, IDC_CONNECT);
        if (!waitForText(main, IDC_CONNECTION_STATUS, L"Connected: Ready to upload firmware")) {
            return;
        }
        run.whileConnected();
        clickButton(main, IDC_START_UPLOAD);
        uploading = waitForWindow([&]() -> HWND {
                        return device.content().frameCount >= 20 ? main : nullptr;
                    }) != nullptr;
        pressCloseBox(main);
    });

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(uploading);
    const sim::DeviceContent content = device.content();
    EXPECT_GT(content.records.size(), 0u);
    EXPECT_LT(content.records.size(), 40u) << "the upload was still under way";
    EXPECT_TRUE(device.portClosedAsOftenAsOpened());
    EXPECT_GE(app.applicationThreads().size(), 3u) << "heartbeat, engine and serial reader";
    EXPECT_TRUE(stillRunning(app.applicationThreads()).empty());
}

}  // namespace
