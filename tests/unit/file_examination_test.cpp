// The one examination of a chosen file that every front end shows: the verdict
// (which status line), the reason apart from it, and the command line's
// diagnostic, for each kind of file a user may pick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_choice_texts.h"
#include "app/file_examination.h"
#include "app/front_end_texts.h"
#include "sim/image_builder.h"
#include "unit/upload_file_fixtures.h"
#include "util/utf.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes firmwareImage(bool withRecords) {
    sim::FirmwareImageBuilder image;
    image.productCode(1).version(0x01030007).deviceId(0x00010007);
    if (withRecords) {
        image.byteRecordA(1).stepRecord(0).dataRecord({1, 2, 3});
    }
    return image.build();
}

TEST(FileExaminationTest, GivesTheVerdictTheStatusAndTheReasonApart) {
    struct Case {
        const char* name;
        bool exists;
        Bytes bytes;
        FileVerdict verdict;
        const WideChar* status;  // null: no refusal
        // The command line's diagnostic after the path: "" for none.
        const char* refusal;
    };
    const Case cases[] = {
        {"missing.bin",
         false,
         {},
         FileVerdict::CannotOpen,
         kUnableToOpenFileText,
         "Error: Unable to open the file. (@)"},
        {"noise.bin", true, Bytes(64, 0x5A), FileVerdict::NotValid, kNotValidFileText,
         "Error: This is not a valid firmware file. (@)"},
        {"firmware.bin", true, firmwareImage(true), FileVerdict::Firmware, nullptr, ""},
        {"nothing-to-send.bin", true, firmwareImage(false), FileVerdict::NotValid,
         kNotValidFileText, "Error: @ cannot be uploaded: "},
        {"stars.dat", true, sim::buildDataFile({1, 2, 3, 4}), FileVerdict::DataFile, nullptr, ""},
        {"empty.dat", true, sim::buildDataFile({}), FileVerdict::NotValid, kNotValidFileText,
         "Error: @ cannot be uploaded: its header says it holds no data: the file is damaged; "
         "download it again."},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path =
            c.exists ? folder.write(c.name, c.bytes) : (folder.path() / c.name).u16string();
        const std::string utf8Path = toUtf8(path);
        const FileExamination examination = examineUploadFile(path.c_str());
        EXPECT_EQ(examination.verdict(), c.verdict);
        EXPECT_EQ(examineUploadFile(utf8Path).verdict(), c.verdict);
        const WideChar* status = fileRefusalStatus(examination);
        if (c.status == nullptr) {
            EXPECT_EQ(status, nullptr);
            EXPECT_TRUE(examination.uploadable);
            EXPECT_EQ(examination.reason, "");
            EXPECT_EQ(refusalText(examination, utf8Path), "");
            continue;
        }
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(std::u16string(status), std::u16string(c.status));
        EXPECT_FALSE(examination.uploadable);
        // The reason says what is wrong, never the status line again.
        EXPECT_NE(examination.reason, "");
        EXPECT_EQ(examination.reason.find("Error:"), std::string::npos) << examination.reason;
        std::string expected = c.refusal;
        expected.replace(expected.find('@'), 1, utf8Path);
        const std::string refusal = refusalText(examination, utf8Path);
        EXPECT_EQ(refusal.substr(0, expected.size()), expected);
        if (examination.header == HeaderCheck::Ok) {
            EXPECT_EQ(refusal,
                      "Error: " + utf8Path + " cannot be uploaded: " + examination.reason + ".");
        }
    }
}

}  // namespace

namespace {

Bytes withPayloadLength(Bytes file, uint32_t length) {
    for (int i = 0; i < 4; ++i) {
        file[40 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    return file;
}

Bytes cutAt(Bytes file, size_t size) {
    file.resize(size);
    return file;
}

// Each way a file is refused has its own reason (and its fix), in words for the
// kind of file it is; the status stays the system's own.
TEST(FileExaminationTest, EachRefusalSaysWhatIsWrongAndWhatToDo) {
    sim::FirmwareImageBuilder streamed;
    streamed.productCode(2).deviceId(0x00020001).byteRecordA(1).valueRecord32(0x01020304);
    const Bytes firmware = firmwareImage(true);
    const Bytes data = sim::buildDataFile(Bytes(4000, 0x11));
    struct Case {
        const char* name;
        Bytes bytes;
        const WideChar* status;
        std::string line;  // below the status, after "name: "
    };
    const Case cases[] = {
        {"empty.bin", {}, kNotValidFileText, "the file is empty (0 bytes): download it again."},
        {"cut.bin", cutAt(firmware, firmware.size() - 2), kNotValidFileText,
         "the file ends at byte " + std::to_string(firmware.size() - 2) + "; its header says " +
             std::to_string(firmware.size()) + ": download it again."},
        {"cut.dat", cutAt(data, 1000), kNotValidFileText,
         "the file ends at byte 1000; its header says " + std::to_string(data.size()) +
             ": download it again."},
        {"huge.bin", withPayloadLength(firmware, kMaxFirmwarePayload + 1), kNotValidFileText,
         "its header gives a payload of 1048575 bytes, more than the 1048574 bytes a firmware "
         "image may hold: the file is damaged; download it again."},
        {"huge.dat", withPayloadLength(data, kMaxDataFilePayload + 1), kNotValidFileText,
         "its header gives 67108865 bytes of data, more than the 67108864 bytes a handset holds: "
         "the file is damaged; download it again."},
        {"no-data.dat", withPayloadLength(data, 0), kNotValidFileText,
         "its header says it holds no data: the file is damaged; download it again."},
        {"outside.bin", withPayloadLength(streamed.build(), 2), kNotValidFileText,
         "record 2 (ValueRecord) refers to bytes outside the payload: the file is damaged or "
         "badly made; download it again, and if it is refused again, ask its maker for a new "
         "one."},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = folder.write(c.name, c.bytes);
        const FileExamination examination = examineUploadFile(path.c_str());
        ASSERT_NE(fileRefusalStatus(examination), nullptr);
        EXPECT_EQ(std::u16string(fileRefusalStatus(examination)), std::u16string(c.status));
        EXPECT_EQ(fileRefusalLine(examination, c.name, FileFacts()),
                  std::string(c.name) + ": " + c.line);
        // The command line: the status and the path, the same reason below.
        const std::string utf8Path = toUtf8(path);
        const std::string refusal = refusalText(examination, utf8Path);
        if (examination.header != HeaderCheck::Ok) {
            EXPECT_EQ(refusal,
                      toUtf8(c.status) + " (" + utf8Path + ")\n" + utf8Path + ": " + c.line);
        } else {
            EXPECT_EQ(refusal, "Error: " + utf8Path + " cannot be uploaded: " + c.line);
        }
    }
}

}  // namespace
