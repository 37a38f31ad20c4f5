#pragma once
// Whether a loaded firmware image can be uploaded safely, judged the way each
// upload procedure walks the record table: only what a procedure sends must fit
// its frame and lie inside the payload. Records a procedure never sends (after
// the point where the basic upload stops, after the StreamRecord, the types the
// streamed upload passes over) are not judged: images made by earlier tools carry
// them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/device_table.h"
#include "engine/upload_file.h"

// What one procedure would do with an image.
struct ProcedureCheck {
    UploadProcedure procedure = UploadProcedure::Basic;
    bool canUpload = false;
    std::string reason;         // why it cannot, as a short phrase; empty when it can
    size_t endIndex = 0;        // the record it ends at (basic stop, StreamRecord), or the count
    bool endsAtRecord = false;  // endIndex names a record rather than the table's end
    size_t passedOver = 0;      // records before the end that it sends no frame for
    bool sendsStream = false;   // stream chunks go out, so the device's chunk size matters
};

ProcedureCheck checkProcedure(const LoadedImage& image, UploadProcedure procedure);

// What is checked when a file is chosen, before any device is known: the
// procedures of the device types the image lists (the upper 16 bits of each
// identifier), or both when it lists none that takes firmware.
struct FirmwareVerdict {
    std::vector<ProcedureCheck> procedures;
    bool uploadable = false;  // by at least one of them
    std::string reason;       // why none can, when none can
};

FirmwareVerdict checkListedProcedures(const LoadedImage& image);

// Where the basic upload stops at a record it does not know (type 0, or 10 and
// above) while records it could send follow: those are never sent, although the
// upload reports "Upload finished.". A stop at types 8 and 9 (the streamed part
// of an image made for both procedures) is as intended and not reported.
struct BasicEarlyStop {
    bool stopsEarly = false;
    size_t stopIndex = 0;  // the record it stops at
    uint8_t stopType = 0;
    size_t notSent = 0;  // records after it
};
BasicEarlyStop basicEarlyStop(const LoadedImage& image);

// "basic upload" or "streamed upload".
const char* procedureName(UploadProcedure procedure);
// "device type 1" or "device types 2, 3, 5, 6, 257".
std::string procedureDeviceTypes(UploadProcedure procedure);
// What the procedure passes over, in a sentence ("sends every record" when nothing).
std::string skipText(const LoadedImage& image, const ProcedureCheck& check);

// "ByteRecordA" ... "StreamRecord", "type 0", "type 12".
std::string recordTypeName(uint8_t type);
