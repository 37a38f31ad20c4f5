#pragma once
// An in-memory serial line for engine tests: what the engine writes goes to a
// device function, whose answer the engine's reader then receives. Lets the whole
// engine (threads, channel, dispatcher, protocol) run without a pseudo-terminal.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/serial_port.h"

struct MemoryLine {
    // Called with every frame the engine writes; appends the device's answer.
    std::function<void(const uint8_t*, size_t, std::vector<uint8_t>&)> device;

    std::mutex lock;
    std::deque<uint8_t> toEngine;
    std::vector<uint8_t> written;
    std::vector<uint32_t> speeds;
    int opens = 0;
    int closes = 0;
    bool hungUp = false;
};

class MemoryPort : public SerialPort {
  public:
    MemoryPort(std::shared_ptr<MemoryLine> line, uint32_t baud) : line_(std::move(line)) {
        std::lock_guard<std::mutex> guard(line_->lock);
        line_->opens++;
        line_->speeds.push_back(baud);
    }

    bool setSpeed(uint32_t baud) override {
        std::lock_guard<std::mutex> guard(line_->lock);
        line_->speeds.push_back(baud);
        return true;
    }

    WriteOutcome write(const uint8_t* bytes, size_t count, int) override {
        std::vector<uint8_t> answer;
        if (line_->device) {
            line_->device(bytes, count, answer);
        }
        std::lock_guard<std::mutex> guard(line_->lock);
        line_->written.insert(line_->written.end(), bytes, bytes + count);
        line_->toEngine.insert(line_->toEngine.end(), answer.begin(), answer.end());
        return WriteOutcome::Written;
    }

    ReadOutcome read(uint8_t* buffer, size_t capacity, size_t& got, Event& stop) override {
        got = 0;
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(line_->lock);
                if (line_->hungUp) {
                    return ReadOutcome::Failed;
                }
                while (!line_->toEngine.empty() && got < capacity) {
                    buffer[got++] = line_->toEngine.front();
                    line_->toEngine.pop_front();
                }
            }
            if (got > 0) {
                return ReadOutcome::Data;
            }
            // A short wait keeps this test double simple; the real ports wait on
            // the stop event and the line together.
            if (stop.wait(1)) {
                return ReadOutcome::Stopped;
            }
        }
    }

    void drainAndClose() override {
        std::lock_guard<std::mutex> guard(line_->lock);
        line_->closes++;
    }

  private:
    std::shared_ptr<MemoryLine> line_;
};

inline PortOpener memoryOpener(std::shared_ptr<MemoryLine> line) {
    return [line](uint8_t, uint32_t baud) {
        return PortOpenResult{std::make_unique<MemoryPort>(line, baud), ""};
    };
}
