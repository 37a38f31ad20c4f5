// The upload file from disk: any bytes as a file, through the header check, the
// loader and the check of each upload procedure. The loader must take each area
// from exactly where the header puts it or not at all, must leave the previous
// image alone when the file is no upload file, and a procedure's check must never
// pass an image of which that procedure would send a record pointing outside the
// payload, or nothing at all.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/firmware_check.h"
#include "engine/upload_file.h"
#include "fuzz/fuzz_input.h"
#include "util/utf.h"

namespace {

uint32_t u32At(const uint8_t* data, size_t at) {
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

uint16_t u16At(const uint8_t* data, size_t at) {
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

// One file in memory for the whole run, rewritten for every input and opened by
// its /proc name like any other path: no disk between the fuzzer and the loader.
int scratchFd() {
    static const int fd = memfd_create("fuzz_upload_file", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "cannot create the scratch file");
    return fd;
}

const std::u16string& scratchPath() {
    static const std::u16string path = fromUtf8("/proc/self/fd/" + std::to_string(scratchFd()));
    return path;
}

void writeScratch(const uint8_t* data, size_t size) {
    const int fd = scratchFd();
    FUZZ_CHECK(ftruncate(fd, 0) == 0, "cannot empty the scratch file");
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        FUZZ_CHECK(wrote > 0, "cannot write the scratch file");
        done += static_cast<size_t>(wrote);
    }
}

// Where the file holds an area of count bytes at offset, and what it holds there.
bool areaInFile(size_t fileSize, uint32_t offset, uint64_t count) {
    return uint64_t{offset} + count <= fileSize;
}

bool sameBytes(const std::vector<uint8_t>& loaded, const uint8_t* data, uint32_t offset) {
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (loaded[i] != data[offset + i]) {
            return false;
        }
    }
    return true;
}

LoadedImage sentinelImage() {
    LoadedImage image;
    image.kind = kKindFirmware;
    image.productCode = 77;
    image.deviceIds = {0x00010001};
    image.records = {Record{kByteRecordA, 9, 0, 0}};
    image.payload = {1, 2, 3};
    image.outcome = LoadOutcome::Loaded;
    return image;
}

void checkHeaderResult(const uint8_t* data, size_t size) {
    FileHeaderSummary summary;
    const HeaderCheck result = checkHeader(scratchPath().c_str(), summary);
    const uint32_t magic = size >= kHeaderSize ? u32At(data, 0) : 0;
    const bool known = magic == kMagicFirmware || magic == kMagicDataFile;
    FUZZ_CHECK(result == (known ? HeaderCheck::Ok : HeaderCheck::NotUploadFile),
               "header check disagrees with the magic");
    if (result == HeaderCheck::Ok) {
        FUZZ_CHECK(summary.kind == (magic == kMagicFirmware ? kKindFirmware : kKindDataFile),
                   "header check reports the wrong kind");
        FUZZ_CHECK(summary.version == u32At(data, 16), "header check reports the wrong version");
    }
}

void checkFirmwareAreas(const uint8_t* data, size_t size, const LoadedImage& image,
                        LoadOutcome outcome) {
    const uint32_t idOffset = u32At(data, 20), idCount = u32At(data, 24);
    const uint32_t recordOffset = u32At(data, 28), recordCount = u32At(data, 32);
    const uint32_t payloadOffset = u32At(data, 36), payloadLength = u32At(data, 40);

    const bool idsPresent = idCount >= 1 && idCount <= kMaxDeviceIds &&
                            areaInFile(size, idOffset, uint64_t{idCount} * 4);
    FUZZ_CHECK(image.deviceIds.size() == (idsPresent ? idCount : 0), "wrong identifier count");
    for (size_t i = 0; i < image.deviceIds.size(); ++i) {
        FUZZ_CHECK(image.deviceIds[i] == u32At(data, idOffset + i * 4), "identifier misread");
    }

    const bool recordsPresent = recordCount >= 1 && recordCount <= kMaxRecords &&
                                areaInFile(size, recordOffset, uint64_t{recordCount} * 8);
    FUZZ_CHECK(image.records.size() == (recordsPresent ? recordCount : 0), "wrong record count");
    for (size_t i = 0; i < image.records.size(); ++i) {
        const size_t at = recordOffset + i * 8;
        const Record& r = image.records[i];
        FUZZ_CHECK(r.type == data[at] && r.param == data[at + 1] &&
                       r.length == u16At(data, at + 2) && r.offset == u32At(data, at + 4),
                   "record misread");
    }

    const bool payloadPresent = payloadLength >= 1 && payloadLength <= kMaxFirmwarePayload &&
                                areaInFile(size, payloadOffset, payloadLength);
    FUZZ_CHECK(image.payload.size() == (payloadPresent ? payloadLength : 0), "wrong payload size");
    FUZZ_CHECK(sameBytes(image.payload, data, payloadOffset), "payload misread");

    const LoadOutcome expected = !payloadPresent   ? LoadOutcome::PayloadRejected
                                 : !recordsPresent ? LoadOutcome::RecordsRejected
                                                   : LoadOutcome::Loaded;
    FUZZ_CHECK(outcome == expected, "firmware load outcome disagrees with the file");
}

void checkDataFileAreas(const uint8_t* data, size_t size, const LoadedImage& image,
                        LoadOutcome outcome) {
    const uint32_t payloadOffset = u32At(data, 36), payloadLength = u32At(data, 40);
    const bool payloadPresent = payloadLength >= 1 && payloadLength <= kMaxDataFilePayload &&
                                areaInFile(size, payloadOffset, payloadLength);
    FUZZ_CHECK(outcome == (payloadPresent ? LoadOutcome::Loaded : LoadOutcome::PayloadRejected),
               "data file load outcome disagrees with the file");
    FUZZ_CHECK(image.payload.size() == (payloadPresent ? payloadLength : 0), "wrong payload size");
    FUZZ_CHECK(sameBytes(image.payload, data, payloadOffset), "payload misread");
    FUZZ_CHECK(image.records.empty() && image.deviceIds.empty(),
               "a data file kept the previous image's records");
}

void checkLoad(const uint8_t* data, size_t size) {
    LoadedImage image = sentinelImage();
    const LoadOutcome outcome = loadUploadFile(scratchPath().c_str(), image);
    FUZZ_CHECK(image.outcome == outcome, "outcome not kept with the image");
    const uint32_t magic = size >= kHeaderSize ? u32At(data, 0) : 0;
    if (magic == kMagicFirmware) {
        FUZZ_CHECK(image.kind == kKindFirmware, "firmware loaded as another kind");
        checkFirmwareAreas(data, size, image, outcome);
    } else if (magic == kMagicDataFile) {
        FUZZ_CHECK(image.kind == kKindDataFile, "data file loaded as another kind");
        checkDataFileAreas(data, size, image, outcome);
    } else {
        const LoadedImage before = sentinelImage();
        FUZZ_CHECK(outcome == LoadOutcome::NotUploadFile, "unknown file not refused");
        FUZZ_CHECK(image.records.size() == before.records.size() &&
                       image.payload == before.payload && image.deviceIds == before.deviceIds,
                   "a refused file changed the previous image");
    }
}

// Whether a record that a procedure sends fits its frame and reads only payload.
bool recordStaysInside(const Record& r, uint64_t size) {
    uint64_t needed = 0;
    switch (r.type) {
        case kSyncRecord:
            needed = uint64_t{r.length} * 2;
            if (r.length > kMaxShortFrameData) {
                return false;
            }
            break;
        case kDataRecord:
            needed = r.length;
            if (r.length > kMaxShortFrameData) {
                return false;
            }
            break;
        case kValueRecord:
            needed = r.length;
            if (r.length != 2 && r.length != 4) {
                return false;
            }
            break;
        default:
            return true;
    }
    return needed == 0 || uint64_t{r.offset} + needed <= size;
}

// What a passing basic upload promises: up to the first record the basic
// bootloader does not know, every record stays inside, and there is one.
bool basicStaysInside(const LoadedImage& image) {
    size_t sent = 0;
    for (const Record& r : image.records) {
        if (r.type == 0 || r.type >= kStreamSizeRecord) {
            break;
        }
        if (!recordStaysInside(r, image.payload.size())) {
            return false;
        }
        ++sent;
    }
    return sent > 0;
}

// What a passing streamed upload promises: records of types 1 to 4 before the
// StreamRecord stay inside, the stream has a known length and lies inside the
// payload, and something goes out.
bool streamedStaysInside(const LoadedImage& image) {
    const uint64_t size = image.payload.size();
    int64_t streamLength = -1;
    size_t sent = 0;
    for (const Record& r : image.records) {
        if (r.type == kStreamSizeRecord) {
            streamLength = r.offset;
        } else if (r.type == kStreamRecord) {
            if (streamLength < 0) {
                return false;
            }
            if (streamLength > 0) {
                if (r.offset >= size || uint64_t{r.offset} + uint64_t(streamLength) > size) {
                    return false;
                }
                ++sent;
            }
            break;
        } else if (r.type >= kByteRecordA && r.type <= kValueRecord) {
            if (!recordStaysInside(r, size)) {
                return false;
            }
            ++sent;
        }
    }
    return sent > 0;
}

void checkProcedures() {
    LoadedImage image;
    loadUploadFile(scratchPath().c_str(), image);
    for (UploadProcedure procedure : {UploadProcedure::Basic, UploadProcedure::Streamed}) {
        const ProcedureCheck check = checkProcedure(image, procedure);
        FUZZ_CHECK(check.canUpload == check.reason.empty(),
                   "a verdict without a reason, or a reason with a pass");
        if (!check.canUpload) {
            continue;
        }
        FUZZ_CHECK(image.kind == kKindFirmware && !image.records.empty(),
                   "an image without a record table passed");
        const bool inside = procedure == UploadProcedure::Basic ? basicStaysInside(image)
                                                                : streamedStaysInside(image);
        FUZZ_CHECK(inside, "a sent record outside the payload, or nothing sent, passed");
        FUZZ_CHECK(!skipText(image, check).empty(), "no account of what the procedure skips");
    }
    const FirmwareVerdict verdict = checkListedProcedures(image);
    FUZZ_CHECK(verdict.uploadable == verdict.reason.empty() && !verdict.procedures.empty(),
               "a file-choice verdict without a reason or without a procedure");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeScratch(data, size);
    checkHeaderResult(data, size);
    checkLoad(data, size);
    checkProcedures();
    return 0;
}
