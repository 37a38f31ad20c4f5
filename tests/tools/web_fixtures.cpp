// Writes the upload files of the web page's browser tests, each with what the
// simulated device must have received once it has been uploaded, in the form that
// `solvane-upload simulate --record` writes (records.txt, stream.bin, blocks.bin),
// so that the tests compare the two byte for byte.
//   web_fixtures FOLDER [STREAM_BYTES]
// Files: streamed.bin (Quenda handset, streamed upload), small.bin (the same with
// a stream of four chunks, for slow lines), basic.bin (Orlan
// controller, basic upload), long-basic.bin (the same controller, 1023 small
// records, for the benchmarks), data.bin (astronomical data), incompatible.bin
// (a Quenda image for another handset), refused.bin (an Orlan image whose data
// record is too long for a frame), neither.bin (no upload file at all).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/device_record.h"
#include "sim/device_config.h"
#include "sim/device_core.h"
#include "sim/image_builder.h"

namespace {

namespace cmd = sim::command;

constexpr uint32_t kOrlanIdentification = sim::identificationWord(1, 7);
constexpr uint32_t kQuendaIdentification = sim::kDefaultIdentification;
constexpr uint32_t kOtherQuenda = sim::identificationWord(2, 9);
constexpr uint32_t kStreamChunk = 1024;  // the simulated handset's default
constexpr size_t kDefaultStreamBytes = 64 * 1024;
constexpr size_t kDataBytes = 5000;  // two whole blocks of 2048 and a short one
constexpr size_t kLongBasicRecords = 1023;

// Every byte value first (0x11 and 0x13 among them), then varied bytes.
std::vector<uint8_t> varied(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = i < 256 ? static_cast<uint8_t>(i) : static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return {bytes.begin() + from, bytes.begin() + from + count};
}

struct Fixture {
    sim::FirmwareImageBuilder image;
    std::string records;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> blocks;
};

std::vector<uint8_t> le(uint32_t value, size_t width) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < width; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    return bytes;
}

// Every record type the basic upload knows, a SyncRecord last.
Fixture basic() {
    Fixture f;
    const std::vector<uint8_t> bytes = varied(502, 11);
    const std::vector<uint8_t> sync1 = varied(40, 3);
    const std::vector<uint8_t> sync2 = {0x13, 0x11, 0x00, 0xFF, 0xAA, 0x55, 0x7F, 0x80};
    f.image.productCode(1).version(0x01030007).deviceId(kOrlanIdentification).progressTotal(20);
    f.image.byteRecordA(0x11).stepRecord(0).dataRecord(slice(bytes, 0, 251)).stepRecord(1);
    f.image.valueRecord16(0x1311).dataRecord(slice(bytes, 251, 251)).byteRecordC(0x13);
    f.image.stepRecord(2).valueRecord32(0xAA55FF00).syncRecord(sync1).stepRecord(3).stepRecord(4);
    f.image.byteRecordB(0xFF).syncRecord(sync2);
    f.records = recordLine(cmd::kWriteA, {0x11}) + recordLine(cmd::kWriteStep, {0}) +
                recordLine(cmd::kWriteData, slice(bytes, 0, 251)) +
                recordLine(cmd::kWriteStep, {1}) + recordLine(cmd::kWriteValue, le(0x1311, 2)) +
                recordLine(cmd::kWriteData, slice(bytes, 251, 251)) +
                recordLine(cmd::kWriteC, {0x13}) + recordLine(cmd::kWriteStep, {2}) +
                recordLine(cmd::kWriteValue, le(0xAA55FF00, 4)) + recordLine(cmd::kConfirm, sync1) +
                recordLine(cmd::kWriteStep, {3}) + recordLine(cmd::kWriteStep, {4}) +
                recordLine(cmd::kWriteB, {0xFF}) + recordLine(cmd::kConfirm, sync2);
    return f;
}

// Many small records, each a frame and its answer: WriteA, StepRecords, WriteB.
Fixture longBasic(size_t recordCount) {
    Fixture f;
    f.image.productCode(1).version(0x01030007).deviceId(kOrlanIdentification);
    f.image.byteRecordA(0x01);
    f.records = recordLine(cmd::kWriteA, {0x01});
    for (size_t i = 1; i + 1 < recordCount; ++i) {
        const uint8_t step = static_cast<uint8_t>(i);
        f.image.stepRecord(step);
        f.records += recordLine(cmd::kWriteStep, {step});
    }
    f.image.byteRecordB(0x02);
    f.records += recordLine(cmd::kWriteB, {0x02});
    return f;
}

// The records the streamed upload sends before its stream; the stream is a whole
// number of chunks, so nothing after it is sent.
Fixture streamed(uint32_t listedId, size_t streamBytes) {
    Fixture f;
    const std::vector<uint8_t> sync = varied(251, 5);
    f.stream = varied(streamBytes, 23);
    f.image.productCode(2).version(0x01040002).deviceId(listedId);
    f.image.byteRecordA(0x21).valueRecord16(0xFF00).valueRecord32(0x08004000);
    f.image.syncRecord(sync).byteRecordB(0x13).stream(f.stream);
    f.records = recordLine(cmd::kWriteA, {0x21}) + recordLine(cmd::kWriteValue, le(0xFF00, 2)) +
                recordLine(cmd::kWriteValue, le(0x08004000, 4)) + recordLine(cmd::kConfirm, sync) +
                recordLine(cmd::kWriteB, {0x13});
    return f;
}

bool writeFixture(const std::string& folder, const std::string& name,
                  const std::vector<uint8_t>& file, const Fixture& expected) {
    const std::string base = folder + "/" + name;
    std::filesystem::create_directories(base + ".expected");
    return sim::writeBytesToFile(base + ".bin", file) &&
           writeTextFile(base + ".expected/records.txt", expected.records) &&
           writeBinaryFile(base + ".expected/stream.bin", expected.stream) &&
           writeBinaryFile(base + ".expected/blocks.bin", expected.blocks);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: web_fixtures FOLDER [STREAM_BYTES]\n");
        return 2;
    }
    const std::string folder = argv[1];
    size_t streamBytes = kDefaultStreamBytes;
    if (argc == 3) {
        streamBytes = std::strtoul(argv[2], nullptr, 10);
        if (streamBytes == 0 || streamBytes % kStreamChunk != 0) {
            std::fprintf(stderr, "web_fixtures: STREAM_BYTES must be a multiple of %u\n",
                         kStreamChunk);
            return 2;
        }
    }
    std::filesystem::create_directories(folder);
    const Fixture stream = streamed(kQuendaIdentification, streamBytes);
    const Fixture firmware = basic();
    const Fixture manyRecords = longBasic(kLongBasicRecords);
    Fixture data;
    data.blocks = varied(kDataBytes, 31);
    const Fixture small = streamed(kQuendaIdentification, 4 * kStreamChunk);
    const Fixture incompatible = streamed(kOtherQuenda, 4 * kStreamChunk);
    const Fixture nothing;
    Fixture refused;
    refused.image.productCode(1).version(0x01030007).deviceId(kOrlanIdentification);
    refused.image.byteRecordA(0x11).dataRecord(varied(300, 13));
    const bool written =
        writeFixture(folder, "streamed", stream.image.build(), stream) &&
        writeFixture(folder, "small", small.image.build(), small) &&
        writeFixture(folder, "basic", firmware.image.build(), firmware) &&
        writeFixture(folder, "long-basic", manyRecords.image.build(), manyRecords) &&
        writeFixture(folder, "data", sim::buildDataFile(data.blocks), data) &&
        writeFixture(folder, "incompatible", incompatible.image.build(), nothing) &&
        writeFixture(folder, "refused", refused.image.build(), nothing) &&
        writeFixture(folder, "neither", varied(300, 77), nothing);
    if (!written) {
        std::fprintf(stderr, "web_fixtures: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
