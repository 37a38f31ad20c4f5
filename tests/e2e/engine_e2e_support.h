#pragma once
// What the end-to-end tests of the real engine share on both builds: a ticker that
// drives the engine faster than the 200 ms heartbeat, the engine with its listener,
// and upload files whose payloads hold every byte value, each with what the
// simulated device must have received once it has been uploaded.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/contracts.h"
#include "engine/comm_control.h"
#include "sim/device_content.h"
#include "sim/device_core.h"
#include "sim/image_builder.h"
#include "support/notification_waiter.h"
#include "util/utf.h"

namespace e2e {

// Long enough for a loaded machine under sanitizers; a passing run never waits it out.
constexpr std::chrono::milliseconds kDeadline{30000};

// The engine counts ticks, not time: ticking every 20 ms makes the 15-tick countdowns
// and the 50-tick handshake time-out quick. Not faster: ticks that queue up while
// the engine lets the line settle after opening it (500 ms) count against the
// time-out before the first query has gone out, and 50 of them would use it up.
constexpr std::chrono::milliseconds kTickPeriod{20};

class FastTicker {
  public:
    explicit FastTicker(iHeartBeatListener& listener)
        : thread_([this, &listener] {
              std::unique_lock<std::mutex> lock(lock_);
              while (!changed_.wait_for(lock, kTickPeriod, [this] { return stopping_; })) {
                  lock.unlock();
                  listener.onHeartBeat();
                  lock.lock();
              }
          }) {}
    ~FastTicker() { stop(); }
    FastTicker(const FastTicker&) = delete;
    FastTicker& operator=(const FastTicker&) = delete;

    void stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::thread thread_;
};

// The engine as a front end holds it: its listener, the engine, ticks. Members end
// in reverse order: no tick after the engine has gone, no notification after the
// listener has.
struct EngineRun {
    explicit EngineRun(PortOpener opener) : engine(listener, std::move(opener)), ticker(engine) {}
    ~EngineRun() {
        ticker.stop();
        engine.shutdown();
    }

    void setFile(const std::string& path) { engine.setFile(fromUtf8(path).c_str()); }

    bool waitForStatus(const char* kind, uint32_t status) {
        return listener.waitFor([&](const auto& e) { return e.kind == kind && e.a == status; },
                                kDeadline);
    }
    bool waitForBootInfo() {
        return listener.waitFor([](const auto& e) { return e.kind == "bootinfo"; }, kDeadline);
    }
    // The first "bootinfo" event, or an event of no kind.
    NotificationWaiter::Event bootInfo() {
        for (const auto& e : listener.events()) {
            if (e.kind == "bootinfo") {
                return e;
            }
        }
        return {};
    }
    std::vector<std::pair<uint32_t, uint32_t>> progress() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& e : listener.events()) {
            if (e.kind == "progress") {
                out.emplace_back(e.a, e.b);
            }
        }
        return out;
    }

    NotificationWaiter listener;
    CommControl engine;
    FastTicker ticker;
};

// connect's speed modes.
constexpr uint32_t kSpeedMode9600 = 1;
constexpr uint32_t kSpeedMode115200 = 2;

// Every byte value 0..255 first (0x11 and 0x13, which software flow control would
// eat, among them), then varied bytes.
inline std::vector<uint8_t> everyByteValue(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        if (i < 256) {
            bytes[i] = static_cast<uint8_t>(i);
        } else {
            seed = seed * 1103515245u + 12345u;
            bytes[i] = static_cast<uint8_t>(seed >> 16);
        }
    }
    return bytes;
}

inline std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return {bytes.begin() + from, bytes.begin() + from + count};
}

// A firmware image and, record by record, what the device must understand of it.
struct FirmwareRecipe {
    sim::FirmwareImageBuilder builder;
    std::vector<sim::ReceivedRecord> records;
    std::vector<uint8_t> stream;  // the stream chunks joined, as the device must receive them
    uint32_t chunkCount = 0;

    FirmwareRecipe& byteA(uint8_t p) {
        builder.byteRecordA(p);
        return expect(sim::command::kWriteA, {p});
    }
    FirmwareRecipe& byteB(uint8_t p) {
        builder.byteRecordB(p);
        return expect(sim::command::kWriteB, {p});
    }
    FirmwareRecipe& byteC(uint8_t p) {
        builder.byteRecordC(p);
        return expect(sim::command::kWriteC, {p});
    }
    FirmwareRecipe& step(uint8_t p) {
        builder.stepRecord(p);
        return expect(sim::command::kWriteStep, {p});
    }
    FirmwareRecipe& sync(const std::vector<uint8_t>& sent) {
        builder.syncRecord(sent);
        return expect(sim::command::kConfirm, sent);
    }
    FirmwareRecipe& data(const std::vector<uint8_t>& bytes) {
        builder.dataRecord(bytes);
        return expect(sim::command::kWriteData, bytes);
    }
    // Values travel little-endian.
    FirmwareRecipe& value16(uint16_t v) {
        builder.valueRecord16(v);
        return expect(sim::command::kWriteValue,
                      {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    }
    FirmwareRecipe& value32(uint32_t v) {
        builder.valueRecord32(v);
        return expect(sim::command::kWriteValue,
                      {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
    }
    // The stream, and after it the payload bytes that the last full-size chunk takes.
    FirmwareRecipe& streamOf(const std::vector<uint8_t>& bytes, uint32_t chunkSize) {
        builder.stream(bytes);
        chunkCount = static_cast<uint32_t>((bytes.size() + chunkSize - 1) / chunkSize);
        const std::vector<uint8_t> tail =
            everyByteValue(size_t{chunkCount} * chunkSize - bytes.size(), 99);
        builder.appendPayload(tail);
        stream = bytes;
        stream.insert(stream.end(), tail.begin(), tail.end());
        return *this;
    }

  private:
    FirmwareRecipe& expect(uint8_t command, std::vector<uint8_t> data) {
        records.push_back({command, std::move(data)});
        return *this;
    }
};

constexpr uint32_t kOrlanId = sim::identificationWord(1, 7);  // device type 1
constexpr uint32_t kQuendaId = sim::kDefaultIdentification;   // device type 2

// For the basic upload of device type 1: every record type it knows, data records
// that carry all 256 byte values between them, five StepRecords and a SyncRecord
// last, whose echo decides the outcome.
inline FirmwareRecipe basicRecipe(uint32_t listedId) {
    const std::vector<uint8_t> bytes = everyByteValue(502, 11);
    FirmwareRecipe r;
    r.builder.productCode(1).version(0x01030007).deviceId(listedId).progressTotal(20);
    r.byteA(0x11).step(0).data(slice(bytes, 0, 251)).step(1).value16(0x1311);
    r.data(slice(bytes, 251, 251)).byteC(0x13).step(2).value32(0xAA55FF00);
    r.sync(everyByteValue(40, 3)).step(3).step(4).byteB(0xFF);
    r.sync({0x13, 0x11, 0x00, 0xFF, 0xAA, 0x55, 0x7F, 0x80});
    return r;
}
// progressTotal 20 / 4 = 5; reported after the 1st and the 5th StepRecord.
const std::vector<std::pair<uint32_t, uint32_t>> kBasicProgress = {{1, 5}, {2, 5}};

// For the streamed upload: the record types it knows before a stream of
// streamLength bytes in chunks of chunkSize.
inline FirmwareRecipe streamedRecipe(uint32_t listedId, size_t streamLength, uint32_t chunkSize) {
    FirmwareRecipe r;
    r.builder.productCode(2).version(0x01040002).deviceId(listedId);
    r.byteA(0x21).value16(0xFF00).value32(0x08004000).sync(everyByteValue(251, 5)).byteB(0x13);
    r.streamOf(everyByteValue(streamLength, 23), chunkSize);
    return r;
}

}  // namespace e2e
