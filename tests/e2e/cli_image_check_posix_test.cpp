// The real solvane-upload and images judged by the procedures that upload them:
// `info` names each procedure checked and what it skips, a file no listed
// procedure can upload is refused before the port opens, and a forced upload to a
// device whose procedure cannot upload it is refused before a record goes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/upload_file.h"
#include "sim/device_config.h"
#include "uploader_fixture_posix.h"

namespace {

constexpr uint32_t kOrlan = sim::identificationWord(1, 7);
constexpr uint32_t kHandset = sim::kDefaultIdentification;  // device type 2

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Good for the basic upload, which stops at the StreamSizeRecord; the stream
// runs far past the payload, so the streamed upload cannot take it.
sim::FirmwareImageBuilder basicOnlyImage() {
    sim::FirmwareImageBuilder image;
    image.productCode(1).byteRecordA(0x01).stepRecord(0x02);
    image.record({kStreamSizeRecord, 0, 0, 4096}).record({kStreamRecord, 0, 0, 0});
    image.appendPayload({1, 2, 3, 4});
    return image;
}

TEST_F(UploaderTest, InfoNamesEachProcedureCheckedAndWhatItSkips) {
    const std::string both = writeImage("both.bin", basicOnlyImage());
    const ProgramResult run = runUploader({"info", both});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(contains(run.out,
                         "Upload:       basic upload (device type 1): yes, stops at record 3 "
                         "(StreamSizeRecord), so records 3 to 4 are not sent\n"
                         "              streamed upload (device types 2, 3, 5, 6, 257): no: "
                         "record 4 (StreamRecord) streams bytes beyond the end of the payload\n"
                         "Uploadable:   yes\n"))
        << run.out;

    // Listing only a handset, only the streamed upload is checked: it cannot.
    sim::FirmwareImageBuilder forHandset = basicOnlyImage();
    forHandset.deviceId(kHandset);
    const ProgramResult refused = runUploader({"info", writeImage("handset.bin", forHandset)});
    EXPECT_EQ(refused.exitCode, 0) << refused.err;
    EXPECT_FALSE(contains(refused.out, "basic upload")) << refused.out;
    EXPECT_TRUE(contains(refused.out,
                         "Uploadable:   no: record 4 (StreamRecord) streams bytes "
                         "beyond the end of the payload: the file is damaged or badly made; "
                         "download it again, and if it is refused again, ask its maker for a "
                         "new one\n"))
        << refused.out;
}

// An image whose only sending record is a stream of length 0 would report
// "Upload finished." with nothing written.
TEST_F(UploaderTest, AnEmptyStreamWithNothingElseIsRefusedBeforeAnythingIsSent) {
    sim::FirmwareImageBuilder image;
    image.productCode(2).deviceId(kHandset).stepRecord(0x01).stream({});
    const std::string file = writeImage("empty.bin", image);
    const std::string port = startDevice(sim::DeviceConfig{});

    for (const char* force : {"", "--force"}) {
        SCOPED_TRACE(force);
        std::vector<std::string> args = {"upload", "--port", port, file};
        if (*force != '\0') {
            args.insert(args.begin() + 1, force);
        }
        const ProgramResult run = runUploader(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err,
                             "cannot be uploaded: the stream is empty and no other "
                             "record sends anything: the file is damaged or badly made"))
            << run.err;
    }
    EXPECT_EQ(received().frameCount, 0u);
}

// The file passes at file choice (it lists an Orlan, whose procedure can take
// it); the handset connected by force takes the streamed upload, which cannot.
TEST_F(UploaderTest, AForcedUploadIsJudgedByTheConnectedDevicesProcedure) {
    sim::FirmwareImageBuilder image = basicOnlyImage();
    image.deviceId(kOrlan);
    const std::string file = writeImage("orlan.bin", image);

    sim::DeviceConfig handset;
    const std::string port = startDevice(handset);
    const ProgramResult forced = runUploader({"upload", "--port", port, "--force", file});
    EXPECT_EQ(forced.exitCode, 1) << forced.out << forced.err;
    EXPECT_TRUE(contains(forced.out, "Error: Invalid parameters\n")) << forced.out;
    EXPECT_FALSE(contains(forced.out, "Upload finished.")) << forced.out;
    EXPECT_TRUE(received().records.empty());
    EXPECT_TRUE(received().stream.empty());
    device_->stop();

    // The Orlan it lists takes it: up to the stop, nothing after.
    sim::DeviceConfig orlan;
    orlan.identification = kOrlan;
    const std::string orlanPort = startDevice(orlan);
    const ProgramResult uploaded = runUploader({"upload", "--port", orlanPort, file});
    EXPECT_EQ(uploaded.exitCode, 0) << uploaded.out << uploaded.err;
    EXPECT_TRUE(contains(uploaded.out, "Upload finished.\nConnection closed\n")) << uploaded.out;
    EXPECT_EQ(received().records,
              (std::vector<sim::ReceivedRecord>{{0x16, {0x01}}, {0x1B, {0x02}}}));
}

// The basic upload ends at the first record type it does not know and reports
// "Upload finished." as it always has; when records it could send follow, the
// user learns how many were left out. The streamed part of a combined image is
// such a stop by design and is not mentioned.
TEST_F(UploaderTest, ABasicUploadThatStopsEarlySaysHowManyRecordsWereNotSent) {
    struct Case {
        const char* what;
        uint8_t stopType;
        std::string note;  // empty: none
    };
    const Case cases[] = {
        {"type 0", 0,
         "The upload stopped at record 2 (type 0), a type this device's upload does not know: "
         "the 2 records after it were not sent."},
        {"type 12", 12,
         "The upload stopped at record 2 (type 12), a type this device's upload does not know: "
         "the 2 records after it were not sent."},
        {"StreamSizeRecord", kStreamSizeRecord, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::FirmwareImageBuilder image;
        image.productCode(1).deviceId(kOrlan).byteRecordA(0x01);
        image.record({c.stopType, 0, 0, 0}).byteRecordB(0x02).stepRecord(0x03);
        const std::string file = writeImage("early.bin", image);
        sim::DeviceConfig orlan;
        orlan.identification = kOrlan;
        const std::string port = startDevice(orlan);

        const ProgramResult text = runUploader({"upload", "--port", port, file});
        const ProgramResult json = runUploader({"upload", "--json", "--port", port, file});

        EXPECT_EQ(text.exitCode, 0) << text.err;
        EXPECT_TRUE(contains(text.out, "Upload finished.\nConnection closed\n")) << text.out;
        EXPECT_EQ(text.err, c.note.empty() ? "" : c.note + "\n");
        EXPECT_EQ(json.exitCode, 0) << json.err;
        const std::string event =
            "{\"event\":\"diagnostic\",\"cause\":\"records-not-sent\","
            "\"stopRecord\":2,\"stopType\":" +
            std::to_string(c.stopType) + ",\"notSent\":2,\"message\":\"" + c.note + "\"}\n";
        EXPECT_EQ(contains(json.out, event), !c.note.empty()) << json.out;
        EXPECT_EQ(contains(json.out, "records-not-sent"), !c.note.empty()) << json.out;
        // Only the record before the stop reached the device, once per run.
        EXPECT_EQ(received().records,
                  (std::vector<sim::ReceivedRecord>{{0x16, {0x01}}, {0x16, {0x01}}}));
        device_->stop();
    }
}

}  // namespace
