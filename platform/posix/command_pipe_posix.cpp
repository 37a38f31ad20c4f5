#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/command_pipe.h"

namespace {

// An anonymous pipe: reachable only by this process, so it needs no name and no
// guard. Writes of up to PIPE_BUF bytes are atomic, and channel messages are at
// most 32 bytes.
class PosixCommandPipe : public CommandPipe {
  public:
    PosixCommandPipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            readEnd_ = fds[0];
            writeEnd_ = fds[1];
            // The reader polls; only the write end blocks, as the channel's
            // back-pressure on writers.
            fcntl(readEnd_, F_SETFL, fcntl(readEnd_, F_GETFL) | O_NONBLOCK);
        }
    }

    ~PosixCommandPipe() override {
        if (readEnd_ >= 0) {
            close(readEnd_);
        }
        if (writeEnd_ >= 0) {
            close(writeEnd_);
        }
    }

    bool valid() const override { return readEnd_ >= 0 && writeEnd_ >= 0; }

    bool write(const uint8_t* bytes, size_t count) override {
        if (!valid()) {
            return false;
        }
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::write(writeEnd_, bytes + done, count - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    ReadOutcome read(uint8_t* buffer, size_t capacity, size_t& got, Event& stop) override {
        got = 0;
        if (!valid()) {
            return ReadOutcome::Failed;
        }
        pollfd fds[2] = {{static_cast<int>(stop.nativeHandle()), POLLIN, 0}, {readEnd_, POLLIN, 0}};
        for (;;) {
            int ready = poll(fds, 2, -1);
            if (ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return ReadOutcome::Failed;
            }
            // The stop request wins over pending bytes.
            if (fds[0].revents & POLLIN) {
                return ReadOutcome::Stopped;
            }
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = ::read(readEnd_, buffer, capacity);
                if (n > 0) {
                    got = static_cast<size_t>(n);
                    return ReadOutcome::Data;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                    continue;
                }
                return ReadOutcome::Failed;
            }
        }
    }

  private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

}  // namespace

std::unique_ptr<CommandPipe> CommandPipe::create() {
    return std::make_unique<PosixCommandPipe>();
}
