#pragma once
// The uploads that the benchmarks and the soak run: an upload file, the simulated
// device that takes it, and what that device must hold afterwards, worked out from
// the image's description (not from the engine), so that a clean upload can be
// proved byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/device_config.h"
#include "sim/device_content.h"

namespace bench {

enum class UploadKind { Basic, Streamed, DataFile };

struct UploadCase {
    UploadKind kind = UploadKind::Basic;
    std::string label;
    std::vector<uint8_t> file;  // the upload file as written to disk
    sim::DeviceConfig device;   // a device without faults that takes it
    // What the device must have received.
    std::vector<sim::ReceivedRecord> records;
    std::vector<uint8_t> stream;
    size_t streamChunk = 0;
    std::vector<uint8_t> data;
    size_t blockCount = 0;

    bool dataFile() const { return kind == UploadKind::DataFile; }
    // Bytes the upload carries to the device: records' data, stream or data file.
    size_t payloadBytes() const;
};

// A device-type-1 image of recordCount small records: WriteA, then StepRecords with
// a SyncRecord, a ValueRecord and a DataRecord among them, and WriteB last. At least
// 8 records.
UploadCase basicCase(size_t recordCount);

// An image for a streamed-upload device: a few small records, then a stream of
// streamBytes, a whole number of the device's chunks (1024 bytes unless given).
UploadCase streamedCase(uint16_t deviceType, size_t streamBytes, uint32_t chunkSize = 1024);

// A data file of dataBytes for the handset (blocks of 2048, chunks of 512).
UploadCase dataFileCase(size_t dataBytes);

// Whether content is exactly what a clean upload of c leaves on the device; if not,
// why, in a few words.
bool holdsUpload(const UploadCase& c, const sim::DeviceContent& content, std::string& why);

}  // namespace bench
