// The Windows serial port on a real line: a pseudo-terminal that
// tests/tools/pty_bridge.cpp creates natively and links into the Wine prefix
// as a COM port (scripts/wine-pty-bridge.sh starts it and names the ports in
// SOLVANE_TEST_LINE_PORT and SOLVANE_TEST_CONTROL_PORT). The bridge is the far
// end of the line; the test drives and questions it over the control port.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/port_advice_texts.h"
#include "platform/event.h"
#include "platform/port_diagnosis.h"
#include "platform/serial_port.h"
#include "platform/win32/serial_port_win32.h"
#include "win32/watchdog.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Every byte value, then the ones that a line with flow control or character
// translation would eat or change, in the pairs where that shows.
Bytes everyByteValue() {
    Bytes bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<uint8_t>(value));
    }
    for (uint8_t value : {0x0D, 0x0A, 0x0A, 0x0D, 0x11, 0x13, 0x13, 0x11, 0xFF, 0xFF, 0x00, 0x7F}) {
        bytes.push_back(value);
    }
    return bytes;
}

// Reads until count bytes have come, the port stops delivering, or the
// generous deadline passes.
Bytes readBytes(SerialPort& port, size_t count) {
    Event stop(Event::Mode::ManualReset);
    Watchdog watchdog(stop);
    Bytes bytes;
    // Large reads keep long bridge replies quick; a read still returns as soon
    // as the line pauses.
    uint8_t buffer[4096];
    while (bytes.size() < count) {
        size_t got = 0;
        if (port.read(buffer, sizeof buffer, got, stop) != SerialPort::ReadOutcome::Data) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

std::string toHex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The far end of the line, driven over its control port.
class Bridge {
  public:
    bool connect(const std::string& controlPort) {
        control_ = openSerialDevice(controlPort, 115200).port;
        return control_ != nullptr;
    }

    std::string ask(const std::string& command) {
        const std::string line = command + "\n";
        if (control_->write(reinterpret_cast<const uint8_t*>(line.data()), line.size(), 10000) !=
            SerialPort::WriteOutcome::Written) {
            return "error control write";
        }
        while (pending_.find('\n') == std::string::npos) {
            Bytes more = readBytes(*control_, 1);
            if (more.empty()) {
                return "error no reply";
            }
            pending_.append(more.begin(), more.end());
        }
        const size_t end = pending_.find('\n');
        std::string reply = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return reply;
    }

    // What the line received, up to count bytes (fewer when no more came).
    Bytes take(size_t count) {
        const std::string reply = ask("take " + std::to_string(count));
        const size_t space = reply.find(' ');
        return space == std::string::npos ? Bytes{} : fromHex(reply.substr(space + 1));
    }
    bool send(const Bytes& bytes) { return ask("send " + toHex(bytes)) == "ok"; }
    std::string speed() { return ask("speed"); }

  private:
    std::unique_ptr<SerialPort> control_;
    std::string pending_;
};

class SerialPortTest : public testing::Test {
  protected:
    void SetUp() override {
        linePort_ = environment("SOLVANE_TEST_LINE_PORT");
        const std::string controlPort = environment("SOLVANE_TEST_CONTROL_PORT");
        ASSERT_FALSE(linePort_.empty() || controlPort.empty())
            << "run through scripts/wine-pty-bridge.sh, as ctest does";
        ASSERT_TRUE(bridge_.connect(controlPort)) << controlPort;
        // A fresh line for every test: nothing left over from the one before.
        ASSERT_EQ(bridge_.ask("renew"), "ok");
    }

    std::unique_ptr<SerialPort> openLine(uint32_t baud) {
        PortOpenResult opened = openSerialDevice(linePort_, baud);
        EXPECT_TRUE(opened.port) << opened.error;
        return std::move(opened.port);
    }

    std::string linePort_;
    Bridge bridge_;
};

class SerialBytesTest : public SerialPortTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(SerialBytesTest, EveryByteValueLeavesUnchanged) {
    std::unique_ptr<SerialPort> port = openLine(GetParam());
    ASSERT_TRUE(port);
    const Bytes sent = everyByteValue();
    ASSERT_EQ(port->write(sent.data(), sent.size(), 10000), SerialPort::WriteOutcome::Written);
    EXPECT_EQ(toHex(bridge_.take(sent.size())), toHex(sent));
}

TEST_P(SerialBytesTest, EveryByteValueArrivesUnchangedAndIsNotEchoed) {
    std::unique_ptr<SerialPort> port = openLine(GetParam());
    ASSERT_TRUE(port);
    const Bytes sent = everyByteValue();
    ASSERT_TRUE(bridge_.send(sent));
    EXPECT_EQ(toHex(readBytes(*port, sent.size())), toHex(sent));

    // A line that echoed what it received would have sent it back before this.
    const Bytes marker = {0x5A};
    ASSERT_EQ(port->write(marker.data(), marker.size(), 10000), SerialPort::WriteOutcome::Written);
    EXPECT_EQ(toHex(bridge_.take(1)), "5A");
}

INSTANTIATE_TEST_SUITE_P(Speeds, SerialBytesTest, testing::Values(9600u, 115200u));

TEST_F(SerialPortTest, SpeedChangesReachTheLine) {
    std::unique_ptr<SerialPort> port = openLine(9600);
    ASSERT_TRUE(port);
    EXPECT_EQ(bridge_.speed(), "ok 9600");
    for (uint32_t baud : {115200u, 19200u, 57600u, 9600u}) {
        ASSERT_TRUE(port->setSpeed(baud)) << baud;
        EXPECT_EQ(bridge_.speed(), "ok " + std::to_string(baud));
    }
    // Still the raw line after the changes.
    const Bytes sent = {0x11, 0x13, 0x0D, 0x0A};
    ASSERT_EQ(port->write(sent.data(), sent.size(), 10000), SerialPort::WriteOutcome::Written);
    EXPECT_EQ(toHex(bridge_.take(sent.size())), toHex(sent));
}

TEST_F(SerialPortTest, OpensAtHighSpeed) {
    std::unique_ptr<SerialPort> port = openLine(115200);
    ASSERT_TRUE(port);
    EXPECT_EQ(bridge_.speed(), "ok 115200");
}

TEST_F(SerialPortTest, ABurstIsDeliveredWithoutWaitingForAFullBuffer) {
    std::unique_ptr<SerialPort> port = openLine(115200);
    ASSERT_TRUE(port);
    const Bytes burst = {0x55, 0x01, 0x02, 0x03, 0x04};
    ASSERT_TRUE(bridge_.send(burst));
    Event stop(Event::Mode::ManualReset);
    Watchdog watchdog(stop);
    uint8_t buffer[128];
    size_t got = 0;
    ASSERT_EQ(port->read(buffer, sizeof buffer, got, stop), SerialPort::ReadOutcome::Data);
    EXPECT_GE(got, 1u);
    EXPECT_LE(got, burst.size());
    Bytes received(buffer, buffer + got);
    Bytes rest = readBytes(*port, burst.size() - got);
    received.insert(received.end(), rest.begin(), rest.end());
    EXPECT_EQ(received, burst);
}

TEST_F(SerialPortTest, StopEndsAPendingReadAndTheLineStillDelivers) {
    std::unique_ptr<SerialPort> port = openLine(9600);
    ASSERT_TRUE(port);
    Event stop(Event::Mode::ManualReset);
    Event returned(Event::Mode::ManualReset);
    SerialPort::ReadOutcome outcome = SerialPort::ReadOutcome::Data;
    size_t got = 99;
    std::thread reader([&] {
        uint8_t buffer[128];
        outcome = port->read(buffer, sizeof buffer, got, stop);
        returned.set();
    });
    stop.set();
    ASSERT_TRUE(returned.wait(kGenerousWaitMs));
    reader.join();
    EXPECT_EQ(outcome, SerialPort::ReadOutcome::Stopped);
    EXPECT_EQ(got, 0u);

    const Bytes sent = {0x55, 0xAA};
    ASSERT_TRUE(bridge_.send(sent));
    EXPECT_EQ(readBytes(*port, sent.size()), sent);
}

TEST_F(SerialPortTest, ClosingKeepsWhatWasAlreadySent) {
    std::unique_ptr<SerialPort> port = openLine(115200);
    ASSERT_TRUE(port);
    // The far end stops reading, so the bytes are still in the line when the
    // port closes right after writing them: 8 KiB is more than the far end's
    // terminal takes in at once (4 KiB), so some are still queued at the port,
    // and less than the line holds in all (about 20 KiB).
    ASSERT_EQ(bridge_.ask("hold"), "ok");
    Bytes frame;
    while (frame.size() < 8 * 1024) {
        const Bytes values = everyByteValue();
        frame.insert(frame.end(), values.begin(), values.end());
    }
    ASSERT_EQ(port->write(frame.data(), frame.size(), 10000), SerialPort::WriteOutcome::Written);
    port->drainAndClose();
    port.reset();
    EXPECT_EQ(toHex(bridge_.take(frame.size())), toHex(frame));
}

TEST_F(SerialPortTest, AWriteThatCannotFinishTimesOutAndThePortStaysUsable) {
    std::unique_ptr<SerialPort> port = openLine(115200);
    ASSERT_TRUE(port);
    ASSERT_EQ(bridge_.ask("hold"), "ok");
    // Far more than the line can hold while nobody reads it.
    const Bytes flood(1 << 20, 0x42);
    EXPECT_EQ(port->write(flood.data(), flood.size(), 300), SerialPort::WriteOutcome::TimedOut);

    const Bytes sent = {0x01, 0x02, 0x03};
    ASSERT_TRUE(bridge_.send(sent));
    EXPECT_EQ(readBytes(*port, sent.size()), sent);
}

TEST_F(SerialPortTest, AFailedReadEndsReceivingWithoutSpinningUntilStop) {
    std::unique_ptr<SerialPort> port = openLine(9600);
    ASSERT_TRUE(port);
    // The device goes away under the open port.
    ASSERT_EQ(bridge_.ask("renew"), "ok");
    Event stop(Event::Mode::ManualReset);
    uint8_t buffer[128];
    size_t got = 0;
    {
        Watchdog watchdog(stop);
        EXPECT_EQ(port->read(buffer, sizeof buffer, got, stop), SerialPort::ReadOutcome::Failed);
    }
    ASSERT_FALSE(stop.wait(0)) << "the read did not fail, the deadline ended it";

    // After the failure a read waits for the stop instead of failing again at
    // once, which a reader loop would turn into a spin.
    SerialPort::ReadOutcome outcome = SerialPort::ReadOutcome::Failed;
    std::thread reader([&] { outcome = port->read(buffer, sizeof buffer, got, stop); });
    stop.set();
    reader.join();
    EXPECT_EQ(outcome, SerialPort::ReadOutcome::Stopped);
}

TEST_F(SerialPortTest, OpensByComNameAndByDevicePath) {
    for (const std::string& name : {linePort_, "\\\\.\\" + linePort_}) {
        PortOpenResult opened = openSerialDevice(name, 9600);
        EXPECT_TRUE(opened.port) << name << ": " << opened.error;
    }
}

TEST(SerialPortOpenTest, APortThatDoesNotExistCannotBeOpened) {
    struct Case {
        const char* name;
        const char* device;  // as the error names it
    };
    const Case cases[] = {{"COM199", "\\\\.\\COM199"},
                          {"\\\\.\\COM198", "\\\\.\\COM198"},
                          {"\\\\.\\NoSuchSerialDevice", "\\\\.\\NoSuchSerialDevice"}};
    for (const Case& c : cases) {
        PortOpenResult opened = openSerialDevice(c.name, 9600);
        EXPECT_FALSE(opened.port) << c.name;
        EXPECT_NE(opened.error.find(c.device), std::string::npos) << opened.error;
        EXPECT_EQ(opened.failure, PortOpenFailure::NotFound) << c.name;
        EXPECT_NE(opened.systemError, 0) << c.name;
    }
}

// Windows gives a COM port to one program at a time and answers the next with
// "access denied": that is a port held by another program, not a lack of rights.
// (Wine does not keep a second program out, so the code is checked here.)
TEST(SerialPortOpenTest, AccessDeniedIsAPortHeldByAnotherProgram) {
    struct Case {
        DWORD error;
        PortOpenFailure failure;
    };
    const Case cases[] = {
        {ERROR_ACCESS_DENIED, PortOpenFailure::InUse},
        {ERROR_SHARING_VIOLATION, PortOpenFailure::InUse},
        {ERROR_FILE_NOT_FOUND, PortOpenFailure::NotFound},
        {ERROR_PATH_NOT_FOUND, PortOpenFailure::NotFound},
        {ERROR_GEN_FAILURE, PortOpenFailure::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openFailureOf(c.error), c.failure) << c.error;
    }
    PortOpenResult held;
    held.failure = PortOpenFailure::InUse;
    held.systemError = ERROR_ACCESS_DENIED;
    EXPECT_EQ(explainPortOpenFailure("COM3", held),
              "COM3 is held by another program.\nWindows lets one program at a time use a port: "
              "close the program that uses it (a telescope-control server, a terminal program), "
              "then try again.");
}

}  // namespace
