#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sim/line_clock_posix.h"
#include "sim/pty_server_posix.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Generous: these bound waits for events that normally come within milliseconds.
constexpr auto kDeadline = 10s;
constexpr int kDeadlineMs = 10000;

const Bytes kIdentify = {0xAA, 0x01, 0x01};
const Bytes kIdentifyReply = {0x55, 0x05, 0x01, 0x01, 0x00, 0x02, 0x00};
const Bytes kQuery = {0xAA, 0x04, 0x0E, 0x01, 0x5A, 0xC3};
const Bytes kSetHighSpeed = {0xAA, 0x03, 0x04, 0x01, 0x02};
const Bytes kSpeedReply = {0x55, 0x01, 0x04};

// The other end of the line, as a serial port user would open it: raw, 8N1.
class Client {
  public:
    explicit Client(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ >= 0) {
            setSpeed(B9600);
        }
    }
    ~Client() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool isOpen() const { return fd_ >= 0; }

    bool setSpeed(speed_t speed) {
        termios settings{};
        if (tcgetattr(fd_, &settings) != 0) {
            return false;
        }
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&settings, speed);
        cfsetospeed(&settings, speed);
        return tcsetattr(fd_, TCSANOW, &settings) == 0;
    }

    bool send(const Bytes& bytes) {
        return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Reads exactly count bytes, or fewer when the deadline passes or the line ends.
    Bytes receive(size_t count) {
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd fds = {fd_, POLLIN, 0};
            if (poll(&fds, 1, 100) <= 0) {
                continue;
            }
            uint8_t buffer[256];
            const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0) {
                break;
            }
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    // True when the line reports a hang-up (or end of file) before the deadline.
    bool seesHangUp() {
        pollfd fds = {fd_, POLLIN, 0};
        if (poll(&fds, 1, kDeadlineMs) <= 0) {
            return false;
        }
        if (fds.revents & POLLHUP) {
            return true;
        }
        uint8_t byte = 0;
        const ssize_t n = ::read(fd_, &byte, 1);
        return n == 0 || (n < 0 && errno == EIO);
    }

  private:
    int fd_ = -1;
};

class PtyServerTest : public testing::Test {
  protected:
    void serve(const sim::DeviceConfig& config,
               sim::PtyServer::Pace pace = sim::PtyServer::Pace::Instant,
               sim::PtyServer::LineLog log = sim::PtyServer::LineLog::Off) {
        server.reset(new sim::PtyServer(config, pace, log));
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        ASSERT_FALSE(server->devicePath().empty());
    }

    std::unique_ptr<sim::PtyServer> server;
};

TEST_F(PtyServerTest, AnswersIdentifyOnItsDeviceSide) {
    serve(sim::DeviceConfig{});
    Client client(server->devicePath());
    ASSERT_TRUE(client.isOpen());
    ASSERT_TRUE(client.send(kIdentify));
    EXPECT_EQ(client.receive(kIdentifyReply.size()), kIdentifyReply);

    server->stop();
    server->stop();  // a second stop is harmless
    const sim::DeviceContent content = server->snapshot();
    EXPECT_EQ(content.frameCount, 1u);
    EXPECT_EQ(content.hostSpeeds, std::vector<uint32_t>{sim::kLowSpeed});
    EXPECT_TRUE(server->lineLog().empty()) << "a line log only when asked for";
}

TEST_F(PtyServerTest, ListensAtTheSpeedItWasOrderedTo) {
    serve(sim::DeviceConfig{});
    Client client(server->devicePath());
    ASSERT_TRUE(client.isOpen());
    ASSERT_TRUE(client.send(kSetHighSpeed));
    ASSERT_EQ(client.receive(kSpeedReply.size()), kSpeedReply);

    // Still at 9600 on the client's side: the device cannot make this out.
    ASSERT_TRUE(client.send(kIdentify));
    ASSERT_TRUE(server->waitFor(
        [](const sim::DeviceContent& c) { return c.garbledBytes >= kIdentify.size(); }, kDeadline));

    ASSERT_TRUE(client.setSpeed(B115200));
    ASSERT_TRUE(client.send(kIdentify));
    // Had the 9600 frame been answered, its reply would be read here first.
    EXPECT_EQ(client.receive(kIdentifyReply.size()), kIdentifyReply);

    const sim::DeviceContent content = server->snapshot();
    EXPECT_EQ(content.frameCount, 2u);
    EXPECT_EQ(content.frames.back().baud, sim::kHighSpeed);
    EXPECT_EQ(content.hostSpeeds, (std::vector<uint32_t>{sim::kLowSpeed, sim::kHighSpeed}));
    EXPECT_EQ(content.deviceSpeeds, (std::vector<uint32_t>{sim::kLowSpeed, sim::kHighSpeed}));
}

TEST_F(PtyServerTest, HangsUpTheLineWhenAsked) {
    sim::DeviceConfig config;
    config.faults.hangUpAtFrame = 2;
    serve(config);
    Client client(server->devicePath());
    ASSERT_TRUE(client.isOpen());
    ASSERT_TRUE(client.send(kIdentify));
    ASSERT_EQ(client.receive(kIdentifyReply.size()), kIdentifyReply);

    ASSERT_TRUE(client.send(kQuery));
    EXPECT_TRUE(client.seesHangUp());
    EXPECT_TRUE(server->snapshot().hungUp);
}

TEST_F(PtyServerTest, ServesOneClientAfterAnother) {
    serve(sim::DeviceConfig{});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Client client(server->devicePath());
        ASSERT_TRUE(client.isOpen());
        ASSERT_TRUE(client.send(kIdentify));
        EXPECT_EQ(client.receive(kIdentifyReply.size()), kIdentifyReply);
    }
    EXPECT_EQ(server->snapshot().repliesSent, 2u);
}

// Paced, the device has a request only once its bytes have crossed the line, and
// its reply's bytes cross one after another: the answer to Identify cannot come
// before 10 bytes of 10 bit times at 9600 baud. (A lower bound only: a slow
// machine may take longer, never shorter.)
TEST_F(PtyServerTest, KeepsLineTimeWhenPaced) {
    serve(sim::DeviceConfig{}, sim::PtyServer::Pace::LineRate);
    Client client(server->devicePath());
    ASSERT_TRUE(client.isOpen());
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.send(kIdentify));
    ASSERT_EQ(client.receive(kIdentifyReply.size()), kIdentifyReply);
    const auto lineTime = std::chrono::microseconds((kIdentify.size() + kIdentifyReply.size()) *
                                                    sim::byteNs(9600) / 1000);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, lineTime);
    // Stopping is not held up by a pacing wait.
    ASSERT_TRUE(client.send(Bytes(200, 0x00)));
    server->stop();
}

// The line log, as the benchmarks read it: the request when its first byte was
// seen, the reply when its last byte was written, which on a paced line cannot be
// sooner than both frames' line time after it.
TEST_F(PtyServerTest, KeepsALineLogWhenAsked) {
    serve(sim::DeviceConfig{}, sim::PtyServer::Pace::LineRate, sim::PtyServer::LineLog::Kept);
    Client client(server->devicePath());
    ASSERT_TRUE(client.isOpen());
    ASSERT_TRUE(client.send(kIdentify));
    ASSERT_EQ(client.receive(kIdentifyReply.size()), kIdentifyReply);
    server->stop();

    const std::vector<sim::LineEvent> log = server->lineLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, sim::LineEvent::Request);
    EXPECT_EQ(log[0].bytes, kIdentify.size());
    EXPECT_EQ(log[0].baud, 9600u);
    EXPECT_EQ(log[0].frameEnd, 1u);
    EXPECT_EQ(log[1].kind, sim::LineEvent::Reply);
    EXPECT_EQ(log[1].bytes, kIdentifyReply.size());
    EXPECT_EQ(log[1].baud, 9600u);
    EXPECT_GE(log[1].ns - log[0].ns,
              static_cast<int64_t>(kIdentify.size() + kIdentifyReply.size()) * sim::byteNs(9600));
    EXPECT_GE(log[1].lateNs, 0);
}

TEST_F(PtyServerTest, WaitForGivesUpAtItsTimeout) {
    serve(sim::DeviceConfig{});
    EXPECT_FALSE(
        server->waitFor([](const sim::DeviceContent& c) { return c.frameCount > 0; }, 1ms));
}

}  // namespace
