#include "platform/win32/serial_port_win32.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/serial_port.h"
#include "platform/win32/owned_handle_win32.h"
#include "platform/win32/serial_line_settings_win32.h"

namespace {

using Clock = std::chrono::steady_clock;

// The reader renews its wait this often; the stop request and a finished read
// wake it at once regardless.
constexpr DWORD kReadWaitSliceMs = 200;
// How long closing waits for written bytes to leave: a full 8 KiB queue at
// 115200 baud takes about 0.7 s; frames are far shorter.
constexpr int kCloseDrainMs = 2000;
// A speed change waits for the frame before it, which still has to go out at
// the old speed.
constexpr int kSpeedChangeDrainMs = 1000;
// How long closing waits for a reader still inside read() to let go of the
// handle after the close has cancelled its read.
constexpr auto kReaderLeaveWait = std::chrono::milliseconds(10000);

DWORD millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(std::max<decltype(left)>(left, 0));
}

std::string systemMessage(DWORD error) {
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == ' ' || text[length - 1] == '.')) {
        --length;
    }
    std::string message(text, length);
    return message + (message.empty() ? "" : " ") + "(error " + std::to_string(error) + ")";
}

std::string failure(const char* call, const std::string& device, DWORD error) {
    return device + ": " + call + " failed: " + systemMessage(error);
}

// FlushFileBuffers is not used to drain: it can block without bound on a line
// that does not move, and Wine implements it on a serial port by discarding
// the output queue. The queue is watched against a deadline instead. False
// when bytes are still queued at the deadline.
bool waitForOutputToLeave(HANDLE port, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        COMSTAT status = {};
        DWORD errors = 0;
        // A driver that cannot tell leaves nothing to wait for.
        if (!ClearCommError(port, &errors, &status) || status.cbOutQue == 0) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        Sleep(1);
    }
}

class Win32SerialPort final : public SerialPort {
  public:
    static PortOpenResult open(const std::string& name, uint32_t baud);
    ~Win32SerialPort() override { drainAndClose(); }
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    bool setSpeed(uint32_t baud) override;
    WriteOutcome write(const uint8_t* bytes, size_t count, int timeoutMs) override;
    ReadOutcome read(uint8_t* buffer, size_t capacity, size_t& got, Event& stop) override;
    void drainAndClose() override;

  private:
    Win32SerialPort(HANDLE port, std::string device);
    bool eventsValid() const {
        return writeEvent_.valid() && readEvent_.valid() && closing_.valid();
    }
    // Empty on success, else what went wrong.
    std::string applyRawLine(uint32_t baud);
    ReadOutcome readOnce(uint8_t* buffer, size_t capacity, size_t& got, Event& stop);

    OwnedHandle port_;
    std::string device_;
    // Manual-reset events, one per kind of overlapped operation, and the
    // signal with which closing pulls the reader out of its wait.
    OwnedHandle writeEvent_;
    OwnedHandle readEvent_;
    OwnedHandle closing_;
    // Completion records live in the object, and are never left in use by the
    // system when the call that started them returns.
    OVERLAPPED writeOverlapped_ = {};
    OVERLAPPED readOverlapped_ = {};

    // Guards closed_ and reading_, so that the handle is never closed while
    // the reader thread is inside read().
    std::mutex lock_;
    std::condition_variable readerLeft_;
    bool closed_ = false;
    bool reading_ = false;
    // Reader thread only: a read failed, the port delivers nothing more.
    bool readFailed_ = false;
};

Win32SerialPort::Win32SerialPort(HANDLE port, std::string device)
    : port_(port),
      device_(std::move(device)),
      writeEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      readEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      closing_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

PortOpenResult failedOpen(PortOpenFailure kind, std::string text, DWORD error) {
    PortOpenResult result;
    result.failure = kind;
    result.error = std::move(text);
    result.systemError = static_cast<int>(error);
    return result;
}

PortOpenResult Win32SerialPort::open(const std::string& name, uint32_t baud) {
    const std::string device = serialDevicePath(name);
    HANDLE handle =
        CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return failedOpen(openFailureOf(error), failure("CreateFileA", device, error), error);
    }
    std::unique_ptr<Win32SerialPort> port(new Win32SerialPort(handle, device));
    if (!port->eventsValid()) {
        const DWORD error = GetLastError();
        return failedOpen(PortOpenFailure::Other, failure("CreateEventW", device, error), error);
    }
    // A device that has no line state to read is no serial port.
    DCB probe = {};
    probe.DCBlength = sizeof probe;
    if (!GetCommState(handle, &probe)) {
        const DWORD error = GetLastError();
        return failedOpen(PortOpenFailure::NotSerial, failure("GetCommState", device, error),
                          error);
    }
    std::string problem = port->applyRawLine(baud);
    if (!problem.empty()) {
        return failedOpen(PortOpenFailure::SettingsRefused, problem, GetLastError());
    }
    COMMTIMEOUTS timeouts = serialTimeouts();
    if (!SetCommTimeouts(handle, &timeouts)) {
        const DWORD error = GetLastError();
        return failedOpen(PortOpenFailure::SettingsRefused,
                          failure("SetCommTimeouts", device, error), error);
    }
    // Queue sizes are a recommendation that a driver may round or ignore; a
    // refusal does not make the line unusable.
    SetupComm(handle, kSerialQueueBytes, kSerialQueueBytes);
    PortOpenResult result;
    result.port = std::move(port);
    return result;
}

std::string Win32SerialPort::applyRawLine(uint32_t baud) {
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port_.get(), &dcb)) {
        return failure("GetCommState", device_, GetLastError());
    }
    makeRawLine(dcb, baud);
    if (!SetCommState(port_.get(), &dcb)) {
        return failure("SetCommState", device_, GetLastError());
    }
    // A driver may accept the call and still keep a setting of its own; only
    // the settings read back tell what the line really does.
    DCB actual = {};
    actual.DCBlength = sizeof actual;
    if (!GetCommState(port_.get(), &actual)) {
        return failure("GetCommState", device_, GetLastError());
    }
    std::string field = settingsNotTaken(actual, baud);
    if (!field.empty()) {
        return device_ + ": the port did not take the line settings (" + field + ")";
    }
    return {};
}

bool Win32SerialPort::setSpeed(uint32_t baud) {
    if (!port_.valid()) {
        return false;
    }
    waitForOutputToLeave(port_.get(), kSpeedChangeDrainMs);
    return applyRawLine(baud).empty();
}

SerialPort::WriteOutcome Win32SerialPort::write(const uint8_t* bytes, size_t count, int timeoutMs) {
    if (!port_.valid()) {
        return WriteOutcome::Failed;
    }
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    size_t done = 0;
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, MAXDWORD));
        writeOverlapped_ = {};
        writeOverlapped_.hEvent = writeEvent_.get();
        if (!WriteFile(port_.get(), bytes + done, chunk, nullptr, &writeOverlapped_) &&
            GetLastError() != ERROR_IO_PENDING) {
            return WriteOutcome::Failed;
        }
        DWORD written = 0;
        if (WaitForSingleObject(writeEvent_.get(), millisecondsUntil(deadline)) != WAIT_OBJECT_0) {
            // The system still owns the bytes and the completion record: cancel
            // and wait until it has let go of both before returning.
            CancelIoEx(port_.get(), &writeOverlapped_);
            GetOverlappedResult(port_.get(), &writeOverlapped_, &written, TRUE);
            done += written;
            return done == count ? WriteOutcome::Written : WriteOutcome::TimedOut;
        }
        if (!GetOverlappedResult(port_.get(), &writeOverlapped_, &written, FALSE) || written == 0) {
            return WriteOutcome::Failed;
        }
        done += written;
    }
    return WriteOutcome::Written;
}

SerialPort::ReadOutcome Win32SerialPort::read(uint8_t* buffer, size_t capacity, size_t& got,
                                              Event& stop) {
    got = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_) {
            return ReadOutcome::Failed;
        }
        reading_ = true;
    }
    ReadOutcome outcome = readOnce(buffer, capacity, got, stop);
    {
        std::lock_guard<std::mutex> guard(lock_);
        reading_ = false;
    }
    readerLeft_.notify_all();
    return outcome;
}

SerialPort::ReadOutcome Win32SerialPort::readOnce(uint8_t* buffer, size_t capacity, size_t& got,
                                                  Event& stop) {
    const HANDLE stopHandle = reinterpret_cast<HANDLE>(stop.nativeHandle());
    if (readFailed_ || capacity == 0) {
        // Nothing more will come: wait for the end instead of failing again at
        // once, so that no caller can spin on a dead port.
        const HANDLE endSet[2] = {stopHandle, closing_.get()};
        WaitForMultipleObjects(2, endSet, FALSE, INFINITE);
        return ReadOutcome::Stopped;
    }
    if (WaitForSingleObject(stopHandle, 0) == WAIT_OBJECT_0) {
        return ReadOutcome::Stopped;
    }
    readOverlapped_ = {};
    readOverlapped_.hEvent = readEvent_.get();
    const DWORD want = static_cast<DWORD>(std::min<size_t>(capacity, MAXDWORD));
    if (!ReadFile(port_.get(), buffer, want, nullptr, &readOverlapped_) &&
        GetLastError() != ERROR_IO_PENDING) {
        readFailed_ = true;
        return ReadOutcome::Failed;
    }
    // The finished read comes first, so bytes that arrived are delivered before
    // a stop raised in the same instant is seen (on the next call).
    const HANDLE waitSet[3] = {readEvent_.get(), stopHandle, closing_.get()};
    DWORD woke;
    do {
        woke = WaitForMultipleObjects(3, waitSet, FALSE, kReadWaitSliceMs);
    } while (woke == WAIT_TIMEOUT);
    DWORD transferred = 0;
    if (woke == WAIT_OBJECT_0) {
        if (!GetOverlappedResult(port_.get(), &readOverlapped_, &transferred, FALSE)) {
            readFailed_ = true;
            return ReadOutcome::Failed;
        }
        got = transferred;
        return ReadOutcome::Data;
    }
    // Asked to stop, or closing, with the read in flight: the system must be
    // done with the caller's buffer before this returns.
    CancelIoEx(port_.get(), &readOverlapped_);
    if (GetOverlappedResult(port_.get(), &readOverlapped_, &transferred, TRUE) && transferred > 0) {
        got = transferred;
        return ReadOutcome::Data;
    }
    return woke == WAIT_OBJECT_0 + 1 ? ReadOutcome::Stopped : ReadOutcome::Failed;
}

void Win32SerialPort::drainAndClose() {
    std::unique_lock<std::mutex> guard(lock_);
    if (closed_) {
        return;
    }
    closed_ = true;
    if (closing_.valid()) {
        SetEvent(closing_.get());
    }
    if (!readerLeft_.wait_for(guard, kReaderLeaveWait, [this] { return !reading_; })) {
        // A reader that cannot let go still uses the handle; closing it now
        // could hand its number to another object under the reader. The handle
        // is closed with this object instead.
        return;
    }
    guard.unlock();
    if (!port_.valid()) {
        return;
    }
    waitForOutputToLeave(port_.get(), kCloseDrainMs);
    // Only what is left to receive is discarded: purging the output as well
    // would cut off the last frame while it is still leaving.
    PurgeComm(port_.get(), PURGE_RXABORT | PURGE_RXCLEAR);
    port_.reset();
}

}  // namespace

PortOpenFailure openFailureOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return PortOpenFailure::NotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return PortOpenFailure::InUse;
        default:
            return PortOpenFailure::Other;
    }
}

std::string serialDevicePath(const std::string& name) {
    const bool comName = name.size() > 3 && (name[0] == 'C' || name[0] == 'c') &&
                         (name[1] == 'O' || name[1] == 'o') && (name[2] == 'M' || name[2] == 'm') &&
                         std::all_of(name.begin() + 3, name.end(), [](char c) {
                             return std::isdigit(static_cast<unsigned char>(c)) != 0;
                         });
    return comName ? "\\\\.\\" + name : name;
}

PortOpenResult openSerialDevice(const std::string& deviceName, uint32_t baud) {
    return Win32SerialPort::open(deviceName, baud);
}
