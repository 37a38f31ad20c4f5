// Images judged by the procedure that uploads them, end to end: the real engine
// against the simulated device. Images with records the procedure never sends, or
// without a payload that no sent record reads, reach the device whole as far as
// the procedure goes; images whose sent records cannot be framed, or that would
// send nothing, are refused at the upload command before a record goes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/status_codes.h"
#include "engine/upload_file.h"
#include "engine_e2e_fixture_posix.h"

namespace {

using e2e::kSpeedMode9600;

constexpr uint32_t kStreamChunk = 512;

sim::ImageRecord raw(uint8_t type, uint16_t length = 0, uint32_t offset = 0) {
    return {type, 0, length, offset};
}

struct ImageCase {
    const char* name;
    uint32_t device;  // identification of the device it goes to
    e2e::FirmwareRecipe recipe;
    bool dropPayload = false;  // a payload length out of range: the loader loads none

    std::vector<uint8_t> file() const {
        std::vector<uint8_t> bytes = recipe.builder.build();
        if (dropPayload) {
            EXPECT_TRUE(sim::overwriteU32(bytes, sim::header_field::kPayloadLength, 0));
        }
        return bytes;
    }
    sim::DeviceConfig config() const {
        sim::DeviceConfig config;
        config.identification = device;
        config.transferParams[2] = kStreamChunk;
        return config;
    }
};

// Each case lists its device, so the check at file choice passes it as well.
std::vector<ImageCase> safeImages() {
    std::vector<ImageCase> cases;
    {
        ImageCase c{"basic: records after a StreamSizeRecord", e2e::kOrlanId, {}};
        c.recipe.builder.productCode(1).deviceId(e2e::kOrlanId);
        c.recipe.byteA(0x11).step(1).data({1, 2, 3}).byteC(0x13).step(2);
        c.recipe.builder.record(raw(kStreamSizeRecord, 0, 4096));
        c.recipe.builder.record(raw(kSyncRecord, 200, 0xFFFF0000)).record(raw(kValueRecord, 7, 0));
        c.recipe.builder.record(raw(kStreamRecord, 0, 0x7FFFFFFF));
        cases.push_back(c);
    }
    {
        ImageCase c{"basic: a StreamRecord without a stream size ends it", e2e::kOrlanId, {}};
        c.recipe.builder.productCode(1).deviceId(e2e::kOrlanId);
        c.recipe.byteA(0x01).value16(0xBEEF).sync({0x10, 0x20, 0x30}).byteB(0x02);
        c.recipe.builder.record(raw(kStreamRecord, 0, 0));
        cases.push_back(c);
    }
    {
        ImageCase c{"basic: no payload, records that read none", e2e::kOrlanId, {}, true};
        c.recipe.builder.productCode(1).deviceId(e2e::kOrlanId);
        c.recipe.byteA(0x01).sync({}).data({}).step(0x05).byteC(0x07).byteB(0x08);
        c.recipe.builder.record(raw(0)).record(raw(kValueRecord, 4, 0));
        cases.push_back(c);
    }
    {
        ImageCase c{"streamed: types 5, 6 and 7 passed over", e2e::kQuendaId, {}};
        c.recipe.builder.productCode(2).deviceId(e2e::kQuendaId);
        c.recipe.byteA(0x21);
        c.recipe.builder.record(raw(kDataRecord, 300, 0)).record(raw(kStepRecord));
        c.recipe.builder.record(raw(kByteRecordC)).record(raw(kDataRecord, 9, 0xFFFFFFF0));
        c.recipe.value32(0x08004000).sync({0x13, 0x11}).byteB(0x22);
        c.recipe.streamOf(e2e::everyByteValue(3 * kStreamChunk + 100, 5), kStreamChunk);
        cases.push_back(c);
    }
    {
        ImageCase c{"streamed: records after the StreamRecord", e2e::kQuendaId, {}};
        c.recipe.builder.productCode(2).deviceId(e2e::kQuendaId);
        c.recipe.byteA(0x31).streamOf(e2e::everyByteValue(2 * kStreamChunk, 9), kStreamChunk);
        c.recipe.builder.record(raw(kSyncRecord, 251, 0x10000000)).record(raw(kValueRecord, 3));
        c.recipe.builder.record(raw(kStreamRecord, 0, 0xFFFFFFFF));
        cases.push_back(c);
    }
    {
        ImageCase c{"streamed: an empty stream without a payload", e2e::kQuendaId, {}, true};
        c.recipe.builder.productCode(2).deviceId(e2e::kQuendaId);
        c.recipe.byteA(0x41).sync({}).byteB(0x42);
        c.recipe.builder.record(raw(kStreamSizeRecord, 0, 0)).record(raw(kStreamRecord, 0, 64));
        cases.push_back(c);
    }
    return cases;
}

class EngineImageCheckTest : public EngineE2eTest {
  protected:
    void connectAndWaitReady() {
        engine().listener.clear();
        engine().engine.connect(1, kSpeedMode9600, 0);
        ASSERT_TRUE(engine().waitForBootInfo());
        ASSERT_EQ(engine().bootInfo().a, kStatusReadyToUpload);
    }
    void disconnect() {
        engine().engine.disconnect();
        ASSERT_TRUE(engine().waitForStatus("connection", kStatusConnectionClosed));
    }
};

TEST_F(EngineImageCheckTest, ImagesWithRecordsTheProcedureNeverSendsAreUploaded) {
    for (const ImageCase& c : safeImages()) {
        SCOPED_TRACE(c.name);
        startDevice(c.config());
        loadFile("image.bin", c.file());
        connectAndWaitReady();

        engine().engine.startUpload();
        ASSERT_TRUE(engine().waitForStatus("upload", kStatusUploadFinished));
        EXPECT_EQ(engine().listener.statuses("upload"),
                  std::vector<uint32_t>{kStatusUploadFinished});
        ASSERT_TRUE(deviceWaitFor([&](const sim::DeviceContent& d) {
            return d.records.size() >= c.recipe.records.size() &&
                   d.streamSteps >= c.recipe.chunkCount;
        }));
        const sim::DeviceContent content = received();
        EXPECT_EQ(content.records, c.recipe.records);
        EXPECT_TRUE(content.stream == c.recipe.stream) << "stream differs";
        EXPECT_EQ(content.streamChunkSizes.size(), c.recipe.chunkCount);
        expectCleanLine(content);
        disconnect();
        // Nothing more reached the device after the last record's answer.
        EXPECT_EQ(received().records.size(), c.recipe.records.size());
    }
}

struct RefusedCase {
    const char* name;
    uint32_t device;
    sim::FirmwareImageBuilder image;
};

// Each refused before a record goes out, with "Error: Invalid parameters".
std::vector<RefusedCase> refusedImages() {
    std::vector<RefusedCase> cases;
    auto add = [&cases](const char* name, uint32_t device) -> sim::FirmwareImageBuilder& {
        cases.push_back({name, device, {}});
        return cases.back().image.deviceId(device);
    };
    add("streamed: a stream of length 0 and nothing else", e2e::kQuendaId)
        .record(raw(kStepRecord))
        .record(raw(kStreamSizeRecord, 0, 0))
        .record(raw(kStreamRecord, 0, 0))
        .byteRecordA(0x01);
    add("streamed: a SyncRecord past the payload", e2e::kQuendaId)
        .byteRecordA(0x01)
        .record(raw(kSyncRecord, 8, 0))
        .appendPayload({1, 2, 3});
    add("streamed: a StreamRecord without its length", e2e::kQuendaId)
        .byteRecordA(0x01)
        .record(raw(kStreamRecord, 0, 0))
        .appendPayload({1, 2, 3});
    add("basic: a DataRecord of 252 bytes before the stop", e2e::kOrlanId)
        .byteRecordA(0x01)
        .record(raw(kDataRecord, 252, 0))
        .record(raw(kStreamSizeRecord))
        .appendPayload(std::vector<uint8_t>(600, 0x5A));
    add("basic: a stream where the basic upload stops at once", e2e::kOrlanId)
        .stream({1, 2, 3, 4})
        .byteRecordA(0x01);
    return cases;
}

TEST_F(EngineImageCheckTest, ImagesTheDevicesProcedureCannotUploadAreRefusedBeforeAnythingGoes) {
    for (const RefusedCase& c : refusedImages()) {
        SCOPED_TRACE(c.name);
        sim::DeviceConfig config;
        config.identification = c.device;
        config.transferParams[2] = kStreamChunk;
        startDevice(config);
        loadFile("image.bin", c.image.build());
        connectAndWaitReady();
        const size_t handshakeFrames = received().frameCount;

        engine().engine.startUpload();
        ASSERT_TRUE(engine().waitForStatus("upload", kStatusInvalidParameters));
        disconnect();
        const sim::DeviceContent content = received();
        EXPECT_EQ(content.frameCount, handshakeFrames);
        EXPECT_TRUE(content.records.empty());
        EXPECT_TRUE(content.stream.empty());
    }
}

}  // namespace
