#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/event.h"
#include "platform/serial_port.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ReadOutcome = SerialPort::ReadOutcome;
using WriteOutcome = SerialPort::WriteOutcome;

// Long enough never to be reached by a working port; only a fault waits it out.
constexpr int kGenerousMs = 5000;

Bytes everyByteValue() {
    Bytes bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    return bytes;
}

// A pseudo-terminal pair: the port opens the slave by its path; the test plays
// the device on the master.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
            ptsname_r(master_, name, sizeof name) == 0) {
            slavePath_ = name;
        }
    }
    ~PseudoTerminal() { closeMaster(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool valid() const { return master_ >= 0 && !slavePath_.empty(); }
    const std::string& slavePath() const { return slavePath_; }

    void closeMaster() {
        if (master_ >= 0) {
            close(master_);
            master_ = -1;
        }
    }

    bool send(const Bytes& bytes) {
        return ::write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // What the device received: up to count bytes, fewer only if they never come.
    Bytes receive(size_t count) {
        Bytes got;
        uint8_t buffer[512];
        while (got.size() < count) {
            pollfd readable{master_, POLLIN, 0};
            if (poll(&readable, 1, kGenerousMs) <= 0) {
                break;
            }
            ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0) {
                break;
            }
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    // The line speed as the device side sees it.
    speed_t lineSpeed() const {
        termios settings{};
        if (tcgetattr(master_, &settings) != 0) {
            return B0;
        }
        return cfgetospeed(&settings);
    }

  private:
    int master_ = -1;
    std::string slavePath_;
};

// Reads from the port until count bytes have come. A watchdog signals stop if
// they never do, so a port that waits for a fuller buffer fails the test rather
// than hanging it.
ReadOutcome readFromPort(SerialPort& port, size_t count, Bytes& got) {
    Event stop(Event::Mode::ManualReset);
    Event finished(Event::Mode::ManualReset);
    std::thread watchdog([&] {
        if (!finished.wait(kGenerousMs)) {
            stop.set();
        }
    });
    ReadOutcome outcome = ReadOutcome::Data;
    uint8_t buffer[128];
    while (got.size() < count && outcome == ReadOutcome::Data) {
        size_t n = 0;
        outcome = port.read(buffer, sizeof buffer, n, stop);
        got.insert(got.end(), buffer, buffer + n);
    }
    finished.set();
    watchdog.join();
    return outcome;
}

class SerialPortTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(pty.valid()); }

    std::unique_ptr<SerialPort> openPort(uint32_t baud = 9600) {
        PortOpenResult opened = openSerialDevice(pty.slavePath(), baud);
        EXPECT_NE(opened.port, nullptr) << opened.error;
        return std::move(opened.port);
    }

    PseudoTerminal pty;
};

TEST_F(SerialPortTest, EveryByteValueReachesTheDeviceUnchanged) {
    auto port = openPort();
    ASSERT_NE(port, nullptr);
    // Flow-control characters, CR, LF and 0xFF come twice more, back to back, as
    // translation and flow control would treat them.
    Bytes sent = everyByteValue();
    sent.insert(sent.end(), {0x11, 0x13, 0x0D, 0x0A, 0xFF, 0x00, 0x11, 0x13, 0x0D, 0x0A, 0xFF});
    ASSERT_EQ(port->write(sent.data(), sent.size(), kGenerousMs), WriteOutcome::Written);
    EXPECT_EQ(pty.receive(sent.size()), sent);
}

TEST_F(SerialPortTest, EveryByteValueFromTheDeviceArrivesUnchanged) {
    auto port = openPort();
    ASSERT_NE(port, nullptr);
    Bytes sent = everyByteValue();
    sent.insert(sent.end(), {0x11, 0x13, 0x0D, 0x0A, 0xFF, 0x00, 0x11, 0x13, 0x0D, 0x0A, 0xFF});
    ASSERT_TRUE(pty.send(sent));
    Bytes got;
    EXPECT_EQ(readFromPort(*port, sent.size(), got), ReadOutcome::Data);
    EXPECT_EQ(got, sent);
}

TEST_F(SerialPortTest, LineSpeedChangesAreVisibleOnTheOtherSide) {
    auto port = openPort(9600);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(pty.lineSpeed(), static_cast<speed_t>(B9600));
    struct Step {
        uint32_t baud;
        bool accepted;
        speed_t lineAfter;
    };
    const Step steps[] = {
        {115200, true, B115200},
        {9600, true, B9600},
        {57600, false, B9600},  // not a speed the devices use: refused, line unchanged
        {0, false, B9600},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.baud);
        EXPECT_EQ(port->setSpeed(step.baud), step.accepted);
        EXPECT_EQ(pty.lineSpeed(), step.lineAfter);
    }
}

TEST_F(SerialPortTest, OpensAtTheRequestedSpeed) {
    auto port = openPort(115200);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(pty.lineSpeed(), static_cast<speed_t>(B115200));
}

TEST_F(SerialPortTest, ShortBurstIsDeliveredWithoutWaitingForAFullBuffer) {
    auto port = openPort();
    ASSERT_NE(port, nullptr);
    const Bytes burst = {0x55, 0x01, 0x02, 0x03, 0x04};
    ASSERT_TRUE(pty.send(burst));
    Bytes got;
    EXPECT_EQ(readFromPort(*port, burst.size(), got), ReadOutcome::Data);
    EXPECT_EQ(got, burst);
}

TEST_F(SerialPortTest, ReadReturnsStoppedOnceStopIsSignalled) {
    // A second descriptor on the line shows when bytes have reached it. Opened
    // first, because the port then takes the line for its exclusive use.
    int observer = open(pty.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(observer, 0);
    auto port = openPort();
    ASSERT_NE(port, nullptr);
    Event stop(Event::Mode::ManualReset);
    uint8_t buffer[128];
    size_t got = 99;

    // Signalled from another thread while the read waits on an idle line.
    std::thread stopper([&] { stop.set(); });
    EXPECT_EQ(port->read(buffer, sizeof buffer, got, stop), ReadOutcome::Stopped);
    stopper.join();
    EXPECT_EQ(got, 0u);

    // Bytes waiting at the same moment do not hide the stop, and are still there
    // for the next read.
    const Bytes waiting = {1, 2, 3};
    ASSERT_TRUE(pty.send(waiting));
    pollfd readable{observer, POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, kGenerousMs), 1);
    close(observer);
    EXPECT_EQ(port->read(buffer, sizeof buffer, got, stop), ReadOutcome::Stopped);
    stop.reset();
    Bytes after;
    EXPECT_EQ(readFromPort(*port, waiting.size(), after), ReadOutcome::Data);
    EXPECT_EQ(after, waiting);
}

TEST_F(SerialPortTest, ReadAndWriteFailOnceTheDeviceSideHasGone) {
    auto port = openPort();
    ASSERT_NE(port, nullptr);
    pty.closeMaster();
    Bytes got;
    // The watchdog would turn a read that waits forever into Stopped.
    EXPECT_EQ(readFromPort(*port, 1, got), ReadOutcome::Failed);
    EXPECT_EQ(readFromPort(*port, 1, got), ReadOutcome::Failed);
    EXPECT_TRUE(got.empty());
    const uint8_t frame[] = {0xAA, 0x01, 0x02};
    EXPECT_EQ(port->write(frame, sizeof frame, kGenerousMs), WriteOutcome::Failed);
    port->drainAndClose();
}

TEST_F(SerialPortTest, WriteThatCannotLeaveTimesOut) {
    auto port = openPort();
    ASSERT_NE(port, nullptr);
    // The device side never reads, so the queues fill and the rest must wait.
    const Bytes flood(1 << 20, 0x5A);
    EXPECT_EQ(port->write(flood.data(), flood.size(), 50), WriteOutcome::TimedOut);
}

TEST_F(SerialPortTest, ClosingRightAfterWritingLosesNothing) {
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        auto port = openPort(round % 2 == 0 ? 9600 : 115200);
        ASSERT_NE(port, nullptr);
        Bytes frame(100);
        for (size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<uint8_t>(round * 7 + i);
        }
        ASSERT_EQ(port->write(frame.data(), frame.size(), kGenerousMs), WriteOutcome::Written);
        port->drainAndClose();
        ASSERT_EQ(pty.receive(frame.size()), frame);
    }
}

TEST_F(SerialPortTest, ClosingTwiceIsHarmlessAndLeavesThePortUnusable) {
    auto port = openPort();
    ASSERT_NE(port, nullptr);
    port->drainAndClose();
    port->drainAndClose();
    const uint8_t frame[] = {0xAA};
    EXPECT_EQ(port->write(frame, sizeof frame, 100), WriteOutcome::Failed);
    EXPECT_FALSE(port->setSpeed(9600));
    Event stop(Event::Mode::ManualReset);
    uint8_t buffer[8];
    size_t got = 0;
    EXPECT_EQ(port->read(buffer, sizeof buffer, got, stop), ReadOutcome::Failed);
}

TEST_F(SerialPortTest, PortHeldByAnotherIsRefusedUntilReleased) {
    auto first = openPort();
    ASSERT_NE(first, nullptr);
    PortOpenResult second = openSerialDevice(pty.slavePath(), 9600);
    EXPECT_EQ(second.port, nullptr);
    EXPECT_NE(second.error.find(pty.slavePath()), std::string::npos) << second.error;
    first->drainAndClose();
    EXPECT_NE(openPort(), nullptr);
}

TEST_F(SerialPortTest, UnsupportedOpeningSpeedIsRefused) {
    PortOpenResult opened = openSerialDevice(pty.slavePath(), 57600);
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_FALSE(opened.error.empty());
}

// Paths that are not serial ports at all.
class NotASerialPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/serial_port_test_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        regularFile_ = dir_ + "/firmware.bin";
        std::FILE* file = std::fopen(regularFile_.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("SVFW", file);
        std::fclose(file);
    }
    void TearDown() override {
        std::remove(regularFile_.c_str());
        rmdir(dir_.c_str());
    }

    std::string dir_;
    std::string regularFile_;
};

TEST_F(NotASerialPortTest, IsRefusedWithAReason) {
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir_ + "/ttyUSB9", "No such file or directory"},
        {regularFile_, "not a terminal"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PortOpenResult opened = openSerialDevice(c.path, 9600);
        EXPECT_EQ(opened.port, nullptr);
        EXPECT_NE(opened.error.find(c.reason), std::string::npos) << opened.error;
    }
}

}  // namespace
