#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "platform/command_pipe.h"
#include "platform/win32/owned_handle_win32.h"

// The command channel on Windows: a named pipe that only this process can
// reach. It is created as the first and only instance of its name, rejects
// remote clients, grants access to the current user alone, and is refused
// unless the writer that connected to it is this very process. The name
// carries the process id and a per-process counter, so that two copies of the
// tool, or several engines in one test program, never meet on one pipe.
class Win32CommandPipe final : public CommandPipe {
  public:
    // Builds the channel on the given pipe name; check valid().
    static std::unique_ptr<Win32CommandPipe> open(const std::wstring& name);
    // A name that no other channel of this process has used.
    static std::wstring nextName();

    bool valid() const override { return valid_; }
    bool write(const uint8_t* bytes, size_t count) override;
    ReadOutcome read(uint8_t* buffer, size_t capacity, size_t& got, Event& stop) override;

    const std::wstring& name() const { return name_; }
    // Why the channel is not valid: the Win32 error of the step that failed.
    DWORD lastError() const { return lastError_; }

  private:
    explicit Win32CommandPipe(std::wstring name) : name_(std::move(name)) {}
    bool build();

    std::wstring name_;
    OwnedHandle readEnd_;
    OwnedHandle writeEnd_;
    OwnedHandle readEvent_;
    bool valid_ = false;
    DWORD lastError_ = ERROR_SUCCESS;
};

// True when the client connected to this server end of a pipe is the calling
// process.
bool pipeClientIsThisProcess(HANDLE serverEnd);
