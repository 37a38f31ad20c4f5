#include "platform/win32/command_pipe_win32.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

constexpr DWORD kPipeBufferBytes = 1024;
constexpr DWORD kDefaultTimeoutMs = 120000;

// A security descriptor whose access list names the current user alone, so
// that no other account can open the pipe even for the instant before this
// process connects to it. Fixed buffers: it is built once per channel.
class CurrentUserOnly {
  public:
    bool build() {
        OwnedHandle token;
        HANDLE raw = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
            return false;
        }
        token.reset(raw);
        DWORD size = 0;
        if (!GetTokenInformation(token.get(), TokenUser, user_, sizeof user_, &size)) {
            return false;
        }
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_)->User.Sid;
        ACL* acl = reinterpret_cast<ACL*>(acl_);
        if (!InitializeAcl(acl, sizeof acl_, ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) ||
            !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE)) {
            return false;
        }
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
        return true;
    }

    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

  private:
    alignas(void*) BYTE user_[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
    alignas(DWORD) BYTE acl_[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE] = {};
    SECURITY_DESCRIPTOR descriptor_ = {};
    SECURITY_ATTRIBUTES attributes_ = {};
};

}  // namespace

bool pipeClientIsThisProcess(HANDLE serverEnd) {
    ULONG clientId = 0;
    return GetNamedPipeClientProcessId(serverEnd, &clientId) && clientId == GetCurrentProcessId();
}

std::wstring Win32CommandPipe::nextName() {
    static std::atomic<unsigned> counter{0};
    wchar_t name[80];
    std::swprintf(name, sizeof name / sizeof name[0],
                  L"\\\\.\\pipe\\solvane_orlanbootloader_%lu_%u",
                  static_cast<unsigned long>(GetCurrentProcessId()), counter.fetch_add(1));
    return name;
}

std::unique_ptr<Win32CommandPipe> Win32CommandPipe::open(const std::wstring& name) {
    std::unique_ptr<Win32CommandPipe> pipe(new Win32CommandPipe(name));
    pipe->valid_ = pipe->build();
    return pipe;
}

std::unique_ptr<CommandPipe> CommandPipe::create() {
    return Win32CommandPipe::open(Win32CommandPipe::nextName());
}

bool Win32CommandPipe::build() {
    CurrentUserOnly security;
    if (!security.build()) {
        lastError_ = GetLastError();
        return false;
    }
    // The first-instance flag makes creation fail if anyone already holds the
    // name, instead of silently joining a pipe that someone else controls.
    readEnd_.reset(CreateNamedPipeW(
        name_.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        kPipeBufferBytes, kPipeBufferBytes, kDefaultTimeoutMs, security.attributes()));
    if (!readEnd_.valid()) {
        lastError_ = GetLastError();
        return false;
    }
    // Opening the only instance connects it; nobody else can connect after us.
    writeEnd_.reset(CreateFileW(name_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!writeEnd_.valid()) {
        lastError_ = GetLastError();
        return false;
    }
    // Someone may have connected between creation and our open; then our open
    // fails above. This check closes the remaining doubt about who writes.
    if (!pipeClientIsThisProcess(readEnd_.get())) {
        lastError_ = ERROR_ACCESS_DENIED;
        return false;
    }
    readEvent_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!readEvent_.valid()) {
        lastError_ = GetLastError();
        return false;
    }
    return true;
}

bool Win32CommandPipe::write(const uint8_t* bytes, size_t count) {
    if (!valid_) {
        return false;
    }
    size_t done = 0;
    while (done < count) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, MAXDWORD));
        DWORD written = 0;
        if (!WriteFile(writeEnd_.get(), bytes + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

CommandPipe::ReadOutcome Win32CommandPipe::read(uint8_t* buffer, size_t capacity, size_t& got,
                                                Event& stop) {
    got = 0;
    if (!valid_ || capacity == 0) {
        return ReadOutcome::Failed;
    }
    const HANDLE stopHandle = reinterpret_cast<HANDLE>(stop.nativeHandle());
    // A stop already raised wins before any byte is taken from the channel.
    if (WaitForSingleObject(stopHandle, 0) == WAIT_OBJECT_0) {
        return ReadOutcome::Stopped;
    }
    OVERLAPPED overlapped = {};
    overlapped.hEvent = readEvent_.get();
    const DWORD want = static_cast<DWORD>(std::min<size_t>(capacity, MAXDWORD));
    if (!ReadFile(readEnd_.get(), buffer, want, nullptr, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
        return ReadOutcome::Failed;
    }
    // Stop first: when both are signalled, WaitForMultipleObjects reports the
    // lowest index.
    const HANDLE waitSet[2] = {stopHandle, readEvent_.get()};
    const DWORD woke = WaitForMultipleObjects(2, waitSet, FALSE, INFINITE);
    DWORD transferred = 0;
    if (woke == WAIT_OBJECT_0 + 1) {
        if (!GetOverlappedResult(readEnd_.get(), &overlapped, &transferred, FALSE)) {
            return ReadOutcome::Failed;
        }
        got = transferred;
        return ReadOutcome::Data;
    }
    // Stopped (or the wait itself failed) with the read still in flight: the
    // buffer and the OVERLAPPED on this stack must outlive it, so cancel and
    // wait for the system to let go. Bytes a read finished in the same instant
    // are dropped with the loop that stops.
    CancelIoEx(readEnd_.get(), &overlapped);
    GetOverlappedResult(readEnd_.get(), &overlapped, &transferred, TRUE);
    return woke == WAIT_OBJECT_0 ? ReadOutcome::Stopped : ReadOutcome::Failed;
}
