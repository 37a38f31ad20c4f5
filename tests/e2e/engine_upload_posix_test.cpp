// Uploads by the real engine against the simulated device on a pseudo-terminal:
// after "Upload finished." the device holds the file's content byte for byte; the
// device's faults give the engine's error statuses; a device that falls silent or
// hangs up in the middle leaves an engine that can disconnect and start afresh.
#include <gtest/gtest.h>

#include <vector>

#include "engine/status_codes.h"
#include "engine_e2e_fixture_posix.h"

namespace {

using e2e::kSpeedMode9600;
namespace cmd = sim::command;

// The device's stream chunk: the longest that one long frame carries but five.
constexpr uint32_t kStreamChunk = 4000;
constexpr size_t kLargeStream = 512 * 1024;

enum class Procedure { Basic, Streamed, DataFile };

const char* nameOf(Procedure procedure) {
    switch (procedure) {
        case Procedure::Basic:
            return "basic upload";
        case Procedure::Streamed:
            return "streamed upload";
        case Procedure::DataFile:
            return "data file";
    }
    return "";
}

// An upload file for each procedure and what the device must hold afterwards.
struct UploadCase {
    Procedure procedure = Procedure::Basic;
    sim::DeviceConfig config;
    e2e::FirmwareRecipe firmware;
    std::vector<uint8_t> data;  // the data file's payload

    static UploadCase basic() {
        UploadCase c;
        c.config.identification = e2e::kOrlanId;
        c.firmware = e2e::basicRecipe(e2e::kOrlanId);
        return c;
    }
    static UploadCase streamed(size_t streamLength) {
        UploadCase c;
        c.procedure = Procedure::Streamed;
        c.config.identification = e2e::kQuendaId;
        c.config.transferParams[2] = kStreamChunk;
        c.firmware = e2e::streamedRecipe(e2e::kQuendaId, streamLength, kStreamChunk);
        return c;
    }
    static UploadCase dataFile(size_t length, uint16_t blockSize, uint16_t chunkSize) {
        UploadCase c;
        c.procedure = Procedure::DataFile;
        c.config.identification = e2e::kQuendaId;
        c.config.blockSize = blockSize;
        c.config.chunkSize = chunkSize;
        c.data = e2e::everyByteValue(length, 31);
        return c;
    }

    bool isDataFile() const { return procedure == Procedure::DataFile; }
    std::vector<uint8_t> file() const {
        return isDataFile() ? sim::buildDataFile(data) : firmware.builder.build();
    }
    uint32_t blockCount() const {
        return static_cast<uint32_t>((data.size() + config.blockSize - 1) / config.blockSize);
    }
    // Every record, every stream chunk with its step, every block confirmed.
    bool deviceHasAll(const sim::DeviceContent& content) const {
        if (isDataFile()) {
            return content.confirmedBlocks() == blockCount();
        }
        return content.records.size() >= firmware.records.size() &&
               content.streamSteps >= firmware.chunkCount;
    }
};

class EngineUploadTest : public EngineE2eTest {
  protected:
    void connectAndWaitReady(const UploadCase& c) {
        engine().engine.connect(1, kSpeedMode9600, c.isDataFile() ? 1 : 0);
        if (c.isDataFile()) {
            ASSERT_TRUE(engine().waitForStatus("connection", kStatusReadyForDataFile));
        } else {
            ASSERT_TRUE(engine().waitForBootInfo());
            ASSERT_EQ(engine().bootInfo().a, kStatusReadyToUpload);
        }
    }
    void uploadAndWaitFinished() {
        engine().engine.startUpload();
        ASSERT_TRUE(engine().waitForStatus("upload", kStatusUploadFinished));
        EXPECT_EQ(engine().listener.statuses("upload"),
                  std::vector<uint32_t>{kStatusUploadFinished});
    }
    // The device's content equals the file's: records in order, the stream region,
    // the data blocks joined.
    void expectDeviceHolds(const UploadCase& c) {
        ASSERT_TRUE(deviceWaitFor([&](const sim::DeviceContent& d) { return c.deviceHasAll(d); }));
        const sim::DeviceContent content = received();
        if (c.isDataFile()) {
            EXPECT_TRUE(content.dataFile() == c.data) << "data file differs";
        } else {
            EXPECT_EQ(content.records, c.firmware.records);
            EXPECT_EQ(content.stream.size(), c.firmware.stream.size());
            EXPECT_TRUE(content.stream == c.firmware.stream) << "stream differs";
            EXPECT_EQ(content.streamChunkSizes.size(), c.firmware.chunkCount);
        }
        expectCleanLine(content);
    }
};

TEST_F(EngineUploadTest, UploadedFileArrivesWhole) {
    const UploadCase cases[] = {
        UploadCase::basic(),
        UploadCase::streamed(kLargeStream),
        UploadCase::dataFile(5 * 2048 + 777, 2048, 512),
        // Blocks that are no multiple of the chunk, chunks of the longest size.
        UploadCase::dataFile(25000, 10000, 4091),
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(nameOf(c.procedure));
        startDevice(c.config);
        loadFile("upload.bin", c.file());
        engine().listener.clear();

        connectAndWaitReady(c);
        uploadAndWaitFinished();
        expectDeviceHolds(c);

        const auto progress = engine().progress();
        switch (c.procedure) {
            case Procedure::Basic:
                EXPECT_EQ(progress, e2e::kBasicProgress);
                break;
            case Procedure::Streamed:
                ASSERT_EQ(progress.size(), c.firmware.chunkCount);
                EXPECT_EQ(progress.back(),
                          std::make_pair(c.firmware.chunkCount, c.firmware.chunkCount));
                EXPECT_EQ(received().deviceSpeeds,
                          (std::vector<uint32_t>{sim::kLowSpeed, sim::kHighSpeed}));
                break;
            case Procedure::DataFile:
                ASSERT_EQ(progress.size(), c.blockCount());
                EXPECT_EQ(progress.back(), std::make_pair(c.blockCount(), c.blockCount()));
                // After the last block the engine sends the device back to 9600.
                EXPECT_TRUE(deviceWaitFor([](const sim::DeviceContent& d) {
                    return d.deviceSpeeds.size() == 3 && d.lineBaud == sim::kLowSpeed;
                }));
                break;
        }
        engine().engine.disconnect();
        ASSERT_TRUE(engine().waitForStatus("connection", kStatusConnectionClosed));
    }
}

TEST_F(EngineUploadTest, WrongEchoStopsTheUploadWithSynchronizationError) {
    for (const UploadCase& c : {UploadCase::basic(), UploadCase::streamed(8 * kStreamChunk)}) {
        SCOPED_TRACE(nameOf(c.procedure));
        UploadCase faulty = c;
        faulty.config.faults.wrongEcho = true;
        startDevice(faulty.config);
        loadFile("upload.bin", c.file());
        engine().listener.clear();
        connectAndWaitReady(c);

        engine().engine.startUpload();
        ASSERT_TRUE(engine().waitForStatus("upload", kStatusSyncError));
        EXPECT_EQ(engine().listener.statuses("upload"), std::vector<uint32_t>{kStatusSyncError});
        // Nothing follows the first Confirm.
        const sim::DeviceContent content = received();
        ASSERT_FALSE(content.records.empty());
        EXPECT_EQ(content.records.back().command, cmd::kConfirm);
        EXPECT_TRUE(content.stream.empty());

        engine().engine.disconnect();
        ASSERT_TRUE(engine().waitForStatus("connection", kStatusConnectionClosed));
    }
}

TEST_F(EngineUploadTest, WrongCheckByteStopsTheDataFileWithCommunicationError) {
    UploadCase c = UploadCase::dataFile(3 * 2048, 2048, 512);
    c.config.faults.wrongCheckByte = true;
    startDevice(c.config);
    loadFile("catalog.svds", c.file());
    connectAndWaitReady(c);

    engine().engine.startUpload();
    ASSERT_TRUE(engine().waitForStatus("upload", kStatusCommunicationError));
    EXPECT_EQ(engine().listener.statuses("upload"),
              std::vector<uint32_t>{kStatusCommunicationError});
    // The engine leaves the transfer with SetSpeed 1, and no block was confirmed.
    ASSERT_TRUE(deviceWaitFor([](const sim::DeviceContent& d) {
        return !d.frames.empty() && d.frames.back().command == cmd::kSetSpeed;
    }));
    const sim::DeviceContent content = received();
    EXPECT_EQ(content.confirmedBlocks(), 0u);
    EXPECT_EQ(content.blocks.size(), 1u);
    EXPECT_EQ(content.lineBaud, sim::kLowSpeed);
}

struct BreakCase {
    const char* name;
    UploadCase upload;
    bool hangUp;  // otherwise the device falls silent
    uint32_t atFrame;
};

// A device that stops answering, or drops the line, in the middle of an upload:
// the engine has no time-out there, but it still disconnects on command; a fresh
// device behind the port then takes a whole new upload.
TEST_F(EngineUploadTest, DeviceLostMidUploadLeavesTheEngineResponsive) {
    // Frames 1..6 are the handshake (4 for device type 1, 3 for a data file).
    constexpr uint32_t kBasicHandshakeFrames = 4;
    // A last record that is only acknowledged: the upload is not finished while
    // that acknowledgement is missing.
    UploadCase endsWithAnAck = UploadCase::basic();
    endsWithAnAck.firmware.byteB(0x42);
    const auto lastRecordFrame =
        static_cast<uint32_t>(kBasicHandshakeFrames + endsWithAnAck.firmware.records.size());
    const BreakCase cases[] = {
        {"streamed upload, device falls silent", UploadCase::streamed(64 * kStreamChunk), false,
         40},
        {"streamed upload, device hangs up", UploadCase::streamed(64 * kStreamChunk), true, 40},
        {"basic upload, device hangs up", UploadCase::basic(), true, 10},
        {"basic upload, device hangs up at the last record", endsWithAnAck, true, lastRecordFrame},
        {"data file, device falls silent", UploadCase::dataFile(8 * 2048, 2048, 512), false, 20},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DeviceConfig breaking = c.upload.config;
        if (c.hangUp) {
            breaking.faults.hangUpAtFrame = c.atFrame;
        } else {
            breaking.faults.silentFromFrame = c.atFrame;
        }
        startDevice(breaking);
        loadFile("upload.bin", c.upload.file());
        engine().listener.clear();
        connectAndWaitReady(c.upload);
        engine().engine.startUpload();
        ASSERT_TRUE(
            deviceWaitFor([&](const sim::DeviceContent& d) { return d.frameCount >= c.atFrame; }));
        EXPECT_EQ(received().hungUp, c.hangUp);

        engine().engine.disconnect();
        ASSERT_TRUE(engine().waitForStatus("connection", kStatusConnectionClosed));
        EXPECT_TRUE(engine().listener.statuses("upload").empty());

        startDevice(c.upload.config);
        engine().listener.clear();
        connectAndWaitReady(c.upload);
        uploadAndWaitFinished();
        expectDeviceHolds(c.upload);
        engine().engine.disconnect();
        ASSERT_TRUE(engine().waitForStatus("connection", kStatusConnectionClosed));
    }
}

}  // namespace
