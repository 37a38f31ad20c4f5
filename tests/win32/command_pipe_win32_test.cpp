/*
 * Exercises the command channel over a Windows named pipe: delivery from several writer threads,
 * reads ended by a stop event, and attempts by other processes to use the channel. The fixture
 * gives each of its tests a new pipe and a manual-reset stop event, and a Watchdog raises that
 * event at its deadline so that a read without bytes ends in a failed check. Tests that set the
 * event themselves must reset it before they read again. The intrusion tests start
 * pipe_intruder.exe with a mode and a pipe name and judge its exit code.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/win32/command_pipe_win32.h"
#include "platform/win32/owned_handle_win32.h"
#include "win32/watchdog.h"

namespace {

// The intruder is built next to this test program.
std::wstring intruderPath() {
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // The + 1 keeps the separator: for C:\t\a.exe the last one is at index 4, so five characters,
    // C:\t\, stay in front of the new file name.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + L"pipe_intruder.exe";
}

// Another process trying its luck on the pipe; see tests/tools.
class Intruder {
  public:
    // These values are compared with the exit code of pipe_intruder.exe, so both programs must
    // agree on them.
    enum Outcome : DWORD { GotIn = 0, Refused = 1, WriteRefused = 2 };

    Intruder(const wchar_t* mode, const std::wstring& pipeName) {
        // The program path is quoted because a folder name may hold spaces. The pipe name is not,
        // so it must contain none.
        std::wstring commandLine = L"\"" + intruderPath() + L"\" " + mode + L" " + pipeName;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        // CreateProcessW may write into the command line, hence the mutable buffer. Handle
        // inheritance is off, so the child has to reach the pipe by its name.
        if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &info)) {
            process_.reset(info.hProcess);
            CloseHandle(info.hThread);
        }
    }
    ~Intruder() {
        // A wait of zero only asks whether the process still runs. TerminateProcess returns before
        // the process is gone, so a second wait follows.
        if (process_.valid() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.get(), 99);
            WaitForSingleObject(process_.get(), kGenerousWaitMs);
        }
    }

    bool started() const { return process_.valid(); }
    DWORD exitCode() {
        // 99 matches no Outcome, so an intruder that outlasts the wait cannot pass for one that
        // was refused.
        DWORD code = 99;
        if (WaitForSingleObject(process_.get(), kGenerousWaitMs) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process_.get(), &code);
        }
        return code;
    }

  private:
    OwnedHandle process_;
};

// Reads exactly count bytes, or fewer if the channel stops or fails first.
std::vector<uint8_t> readBytes(CommandPipe& pipe, size_t count, Event& stop) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[20];
    while (bytes.size() < count) {
        size_t got = 0;
        // Any outcome but Data ends the loop, and the short result then fails the caller's
        // comparison.
        if (pipe.read(buffer, sizeof buffer, got, stop) != CommandPipe::ReadOutcome::Data) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

class CommandPipeTest : public testing::Test {
  protected:
    void SetUp() override {
        // The fatal assertions below keep a test body from running on a pipe or event that could
        // not be created.
        pipe_ = Win32CommandPipe::open(Win32CommandPipe::nextName());
        ASSERT_TRUE(pipe_->valid()) << "error " << pipe_->lastError();
        ASSERT_TRUE(stop_.valid());
    }

    std::unique_ptr<Win32CommandPipe> pipe_;
    Event stop_{Event::Mode::ManualReset};
};

TEST_F(CommandPipeTest, ConcurrentWritersReachTheReaderWholeAndInOrder) {
    // Every message is a header with its length in the low five bits, then the
    // writer's number, a sequence number and a filler that repeats the
    // sequence; the length varies so that messages straddle the reader's
    // 20-byte reads. A torn or interleaved message breaks the parse.
    constexpr int kWriters = 3;
    constexpr int kMessagesEach = 4000;
    std::mutex writeLock;
    auto writer = [&](uint8_t id) {
        uint8_t message[32];
        for (int sequence = 0; sequence < kMessagesEach; ++sequence) {
            // Lengths run from 3 to 31 and count the bytes after the header. Sequence 0 gives
            // header 0x83 and 4 bytes in all; sequence 28 gives 0x9F and 32 bytes, which just
            // fills the buffer.
            const uint8_t length = static_cast<uint8_t>(3 + sequence % 29);
            message[0] = static_cast<uint8_t>(0x80 | length);
            message[1] = id;
            message[2] = static_cast<uint8_t>(sequence & 0xFF);
            message[3] = static_cast<uint8_t>(sequence >> 8);
            for (int i = 4; i <= length; ++i) {
                message[i] = static_cast<uint8_t>(sequence + i);
            }
            // Only one write runs at a time, while the threads still compete for whose message
            // goes next.
            std::lock_guard<std::mutex> guard(writeLock);
            // A failed assertion returns from this lambda only. The reader then comes up short and
            // stops at the watchdog's deadline.
            ASSERT_TRUE(pipe_->write(message, length + 1u));
        }
    };
    std::vector<std::thread> writers;
    for (uint8_t id = 0; id < kWriters; ++id) {
        writers.emplace_back(writer, id);
    }

    // Order is expected within each writer, not between writers, so every writer has its own
    // counter.
    int nextSequence[kWriters] = {};
    int received = 0;
    int faults = 0;
    {
        Watchdog watchdog(stop_);
        std::vector<uint8_t> pending;
        uint8_t buffer[20];
        while (received < kWriters * kMessagesEach && faults == 0) {
            size_t got = 0;
            if (pipe_->read(buffer, sizeof buffer, got, stop_) != CommandPipe::ReadOutcome::Data) {
                break;
            }
            pending.insert(pending.end(), buffer, buffer + got);
            // The header byte is not part of its own length, hence the + 1: 0x83 waits for 4
            // bytes. A partial message stays in pending until a later read completes it.
            while (!pending.empty() && pending.size() >= (pending[0] & 0x1Fu) + 1u) {
                const size_t length = pending[0] & 0x1Fu;
                const uint8_t id = pending[1];
                const int sequence = pending[2] | (pending[3] << 8);
                // The id is checked before it indexes nextSequence; the order of these conditions
                // matters.
                bool whole = (pending[0] & 0x80) != 0 && id < kWriters &&
                             sequence == nextSequence[id] && length == 3u + sequence % 29;
                for (size_t i = 4; whole && i <= length; ++i) {
                    whole = pending[i] == static_cast<uint8_t>(sequence + i);
                }
                if (!whole) {
                    // After a bad message the next boundary is unknown, so the break leaves the
                    // parse and the count ends the outer loop.
                    ++faults;
                    break;
                }
                ++nextSequence[id];
                ++received;
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(length + 1));
            }
        }
    }
    for (std::thread& thread : writers) {
        thread.join();
    }
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(received, kWriters * kMessagesEach);
}

TEST_F(CommandPipeTest, StopWinsOverWaitingBytesAndTakesNoneOfThem) {
    const uint8_t tick[] = {0xA0, 0x00};
    ASSERT_TRUE(pipe_->write(tick, sizeof tick));
    stop_.set();
    uint8_t buffer[20];
    // A start value other than zero shows that a stopped read sets the count itself.
    size_t got = 99;
    EXPECT_EQ(pipe_->read(buffer, sizeof buffer, got, stop_), CommandPipe::ReadOutcome::Stopped);
    EXPECT_EQ(got, 0u);

    // The event stays set until reset; without this the next read would be stopped too.
    stop_.reset();
    Watchdog watchdog(stop_);
    EXPECT_EQ(readBytes(*pipe_, sizeof tick, stop_), std::vector<uint8_t>(tick, tick + 2));
}

TEST_F(CommandPipeTest, StopEndsAReadThatIsWaitingForBytes) {
    CommandPipe::ReadOutcome outcome = CommandPipe::ReadOutcome::Data;
    Event returned(Event::Mode::ManualReset);
    std::thread reader([&] {
        uint8_t buffer[20];
        size_t got = 0;
        outcome = pipe_->read(buffer, sizeof buffer, got, stop_);
        returned.set();
    });
    // The event may be set before or after the reader enters its read; both orders must give
    // Stopped.
    stop_.set();
    ASSERT_TRUE(returned.wait(kGenerousWaitMs));
    reader.join();
    EXPECT_EQ(outcome, CommandPipe::ReadOutcome::Stopped);

    // The cancelled read has let go of the channel: it still carries messages.
    stop_.reset();
    const uint8_t disconnect[] = {0x81, 0x03};
    ASSERT_TRUE(pipe_->write(disconnect, sizeof disconnect));
    Watchdog watchdog(stop_);
    EXPECT_EQ(readBytes(*pipe_, sizeof disconnect, stop_),
              std::vector<uint8_t>(disconnect, disconnect + 2));
}

struct IntrusionCase {
    const wchar_t* mode;
    const char* what;
};

class CommandPipeIntrusionTest : public CommandPipeTest,
                                 public testing::WithParamInterface<IntrusionCase> {};

TEST_P(CommandPipeIntrusionTest, AnotherProcessCannotGetIn) {
    Intruder intruder(GetParam().mode, pipe_->name());
    ASSERT_TRUE(intruder.started()) << "pipe_intruder.exe must be built beside this test";
    // exitCode() waits for the intruder to end, so anything it had managed to write would stand
    // ahead of the tick written below.
    EXPECT_EQ(intruder.exitCode(), static_cast<DWORD>(Intruder::Refused)) << GetParam().what;

    // Nothing but this process's own message comes out of the channel.
    const uint8_t tick[] = {0xA0, 0x00};
    ASSERT_TRUE(pipe_->write(tick, sizeof tick));
    Watchdog watchdog(stop_);
    uint8_t buffer[20];
    size_t got = 0;
    ASSERT_EQ(pipe_->read(buffer, sizeof buffer, got, stop_), CommandPipe::ReadOutcome::Data);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + got), std::vector<uint8_t>(tick, tick + 2));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CommandPipeIntrusionTest,
    testing::Values(IntrusionCase{L"write", "open the channel and write into it"},
                    IntrusionCase{L"serve", "create a second instance of the channel's name"}));

TEST(CommandPipeNameTest, EachChannelHasItsOwnNameCarryingTheProcessId) {
    std::unique_ptr<CommandPipe> first = CommandPipe::create();
    std::unique_ptr<CommandPipe> second = CommandPipe::create();
    // Both channels are open at once, so a shared name could not go unnoticed.
    ASSERT_TRUE(first->valid());
    ASSERT_TRUE(second->valid());
    const std::wstring firstName = static_cast<Win32CommandPipe&>(*first).name();
    const std::wstring secondName = static_cast<Win32CommandPipe&>(*second).name();
    EXPECT_NE(firstName, secondName);
    const std::wstring prefix =
        L"\\\\.\\pipe\\solvane_orlanbootloader_" + std::to_wstring(GetCurrentProcessId()) + L"_";
    EXPECT_EQ(firstName.compare(0, prefix.size(), prefix), 0);
    EXPECT_EQ(secondName.compare(0, prefix.size(), prefix), 0);
}

TEST(CommandPipeNameTest, ANameSomeoneAlreadyServesIsRefused) {
    const std::wstring name = Win32CommandPipe::nextName();
    // Unlimited instances are allowed here, so the instance limit is not what makes open() fail.
    OwnedHandle squatter(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE,
                                          PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr));
    ASSERT_TRUE(squatter.valid());
    EXPECT_FALSE(Win32CommandPipe::open(name)->valid());
}

TEST(PipeClientCheckTest, TellsThisProcessFromAnother) {
    const std::wstring name = Win32CommandPipe::nextName();
    // The name admits a single instance, so the first server must be closed before this can
    // succeed again.
    auto serve = [&] {
        return CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                PIPE_TYPE_BYTE, 1, 1024, 1024, 0, nullptr);
    };

    OwnedHandle ownServer(serve());
    ASSERT_TRUE(ownServer.valid());
    // A client can connect as soon as the pipe instance exists, even before ConnectNamedPipe is
    // called.
    OwnedHandle ownClient(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(ownClient.valid());
    EXPECT_TRUE(pipeClientIsThisProcess(ownServer.get()));
    ownClient.reset();
    ownServer.reset();

    OwnedHandle foreignServer(serve());
    ASSERT_TRUE(foreignServer.valid());
    OwnedHandle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped = {};
    overlapped.hEvent = connected.get();
    // The connect is started before the intruder, so the server is already listening. Being
    // overlapped, it normally returns at once as pending, and its result is collected below.
    ConnectNamedPipe(foreignServer.get(), &overlapped);
    // Declared after the server handle, so it is destroyed first: a process still running is ended
    // before the pipe closes.
    Intruder intruder(L"hold", name);
    ASSERT_TRUE(intruder.started());
    DWORD ignored = 0;
    ASSERT_EQ(WaitForSingleObject(connected.get(), kGenerousWaitMs), WAIT_OBJECT_0);
    ASSERT_TRUE(GetOverlappedResult(foreignServer.get(), &overlapped, &ignored, FALSE) ||
                GetLastError() == ERROR_PIPE_CONNECTED);
    EXPECT_FALSE(pipeClientIsThisProcess(foreignServer.get()));
}

}  // namespace
