// The main dialog's steps, port list, commands and file acceptance, on the real
// dialog created from template 100.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_dialog_fixture.h"
#include "upload_files.h"

namespace {

// Each text is compared with the whole content of the status line, so a change to the dialog's
// wording, down to the full stop, has to be made here too.
constexpr wchar_t kNotValid[] = L"Error: This is not a valid firmware file.";
constexpr wchar_t kUnableToOpen[] = L"Error: Unable to open the file.";

// The statuses are fed straight to the dialog, with no engine answering: 15 on the connection line
// leads to step index 2, and 19 on the upload line to index 3.
TEST_F(MainDialogTest, WalksThroughTheFourSteps) {
    ScratchFolder folder;
    ASSERT_TRUE(writeFirmware(folder.file("orlan.bin"), 1, 0x01030007));

    expectStep(0);
    dialog_.acceptFile(pathText(folder.file("orlan.bin")).c_str());
    expectStep(1);
    dialog_.showConnectionStatus(15);
    expectStep(2);
    dialog_.showUploadStatus(19);
    expectStep(3);
}

// A fresh dialog is at step index 0, so the first heading is the bold one. The file status label
// serves as the reference because expectStep also takes the template font from it.
TEST_F(MainDialogTest, BoldHeadingIsTheTemplateFontMadeLarger) {
    LOGFONTW templateFont = fontOf(GetDlgItem(window_, IDC_LABEL_FILE_STATUS));
    LOGFONTW bold = fontOf(GetDlgItem(window_, IDC_HEADING_STEP1));
    EXPECT_STREQ(bold.lfFaceName, templateFont.lfFaceName);
    // A positive lfHeight is a cell height in Windows, while a negative one would be a character
    // height, so the sign matters here.
    EXPECT_EQ(bold.lfHeight, 16);
    EXPECT_EQ(bold.lfWeight, FW_BOLD);
    // If the template font were bold itself, the weight could no longer tell the current heading
    // from the others.
    EXPECT_LT(templateFont.lfWeight, FW_BOLD);
}

// One thing that can happen to the dialog, and the step it must show afterwards. The scratch
// folder is passed to every event, though only those that choose a file use it.
struct StepEvent {
    const char* name;
    std::function<void(DlgMain&, const ScratchFolder&)> happen;
    int stepAfter;  // from a fresh dialog at step index 0
};

// The converted path is a temporary that lives until acceptFile returns, so the pointer is good
// for the length of the call and no longer.
void accept(DlgMain& dialog, const std::filesystem::path& path) {
    dialog.acceptFile(pathText(path).c_str());
}

// Sets the two fields the events vary. In the table below mode 3 with compatible 1 moves the
// dialog on, while mode 4 with compatible 0 and mode 1 with compatible 1 do not.
BootInfo bootInfo(uint8_t bootMode, uint8_t compatible) {
    BootInfo info;
    info.bootMode = bootMode;
    info.compatible = compatible;
    return info;
}

// Each event sets its step without looking at the current one; all others leave it.
const StepEvent kStepEvents[] = {
    {"FirmwareAccepted",
     [](DlgMain& d, const ScratchFolder& f) {
         // A failed ASSERT returns from this lambda, not from the test. SetsTheStep still runs
         // expectStep afterwards, but the failed write is already reported.
         ASSERT_TRUE(writeFirmware(f.file("fw.bin"), 2, 1));
         accept(d, f.file("fw.bin"));
     },
     1},
    {"DataFileAccepted",
     [](DlgMain& d, const ScratchFolder& f) {
         ASSERT_TRUE(writeDataFile(f.file("db.bin"), {9, 8, 7}));
         accept(d, f.file("db.bin"));
     },
     1},
    {"FileRefused",
     [](DlgMain& d, const ScratchFolder& f) {
         ASSERT_TRUE(writeText(f.file("notes.txt"), "not an upload file"));
         accept(d, f.file("notes.txt"));
     },
     0},
    {"ReadyToUpload", [](DlgMain& d, const ScratchFolder&) { d.showConnectionStatus(15); }, 2},
    {"ReadySafeMode", [](DlgMain& d, const ScratchFolder&) { d.showConnectionStatus(16); }, 2},
    {"ReadyForDataFile", [](DlgMain& d, const ScratchFolder&) { d.showConnectionStatus(17); }, 2},
    {"BootloaderMissing", [](DlgMain& d, const ScratchFolder&) { d.showConnectionStatus(14); }, 0},
    {"CannotOpenPort", [](DlgMain& d, const ScratchFolder&) { d.showConnectionStatus(6); }, 0},
    {"FinishedOnConnectionLine",
     [](DlgMain& d, const ScratchFolder&) { d.showConnectionStatus(19); }, 0},
    {"CompatibleBootloader",
     [](DlgMain& d, const ScratchFolder&) { d.showBootInfo(0, bootInfo(3, 1)); }, 2},
    {"IncompatibleFirmware",
     [](DlgMain& d, const ScratchFolder&) { d.showBootInfo(0, bootInfo(4, 0)); }, 0},
    {"NoBootloader", [](DlgMain& d, const ScratchFolder&) { d.showBootInfo(0, bootInfo(1, 1)); },
     0},
    {"UploadFinished", [](DlgMain& d, const ScratchFolder&) { d.showUploadStatus(19); }, 3},
    {"SyncError", [](DlgMain& d, const ScratchFolder&) { d.showUploadStatus(21); }, 0},
    {"Progress", [](DlgMain& d, const ScratchFolder&) { d.showProgress(5, 10); }, 0},
};

// GoogleTest builds a new fixture for each parameter, so each event meets a newly created dialog
// and the order of the table does not matter.
class StepEventTest : public MainDialogTest, public testing::WithParamInterface<StepEvent> {};

TEST_P(StepEventTest, SetsTheStep) {
    ScratchFolder folder;
    // The folder outlives both the event and the check, so a chosen file still exists while the
    // step is examined.
    GetParam().happen(dialog_, folder);
    expectStep(GetParam().stepAfter);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation. ScratchFolder turns the slash that GoogleTest puts before them into an underscore.
INSTANTIATE_TEST_SUITE_P(Events, StepEventTest, testing::ValuesIn(kStepEvents),
                         [](const testing::TestParamInfo<StepEvent>& info) {
                             return std::string(info.param.name);
                         });

// The list position is the port number less one: index 0 is COM1 and index 254 is COM255.
TEST_F(MainDialogTest, PortListOffersCom1ToCom255WithCom1Selected) {
    HWND list = GetDlgItem(window_, IDC_PORT_LIST);
    // The port number reaches the engine and the device as one byte.
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 255);
    for (int index = 0; index < 255; ++index) {
        wchar_t name[32] = {};
        // CB_GETLBTEXT is given no buffer size and would write past the end of a longer name. The
        // reported length leaves out the terminator, so it must be below 32, not equal to it.
        ASSERT_LT(SendMessageW(list, CB_GETLBTEXTLEN, index, 0), 32);
        SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(name));
        EXPECT_EQ(std::wstring(name), L"COM" + std::to_wstring(index + 1));
    }
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(windowText(list), L"COM1");
}

// A choice of port, speed and file, with the three arguments the engine must then receive from the
// Connect button.
struct ConnectCase {
    int listIndex;
    bool fastSpeed;
    bool dataFile;
    FakeEngine::Connect expected;
};

class ConnectTest : public MainDialogTest, public testing::WithParamInterface<ConnectCase> {};

// The port list, the speed box and the Connect button are enabled at step index 1 alone, so a file
// has to be accepted before anything can be chosen.
TEST_P(ConnectTest, PassesPortSpeedModeAndFileKind) {
    const ConnectCase& c = GetParam();
    ScratchFolder folder;
    auto file = folder.file("upload.bin");
    ASSERT_TRUE(c.dataFile ? writeDataFile(file, {1, 2, 3}) : writeFirmware(file, 1, 7));
    accept(dialog_, file);

    // CB_SETCURSEL sends the dialog no selection notice, so the port can come out right only if
    // the dialog reads the list itself.
    SendDlgItemMessageW(window_, IDC_PORT_LIST, CB_SETCURSEL, c.listIndex, 0);
    if (c.fastSpeed) {
        // A click on the enabled check box, as the user makes it.
        SendDlgItemMessageW(window_, IDC_FAST_SPEED, BM_CLICK, 0, 0);
        ASSERT_EQ(IsDlgButtonChecked(window_, IDC_FAST_SPEED), BST_CHECKED);
    }
    // The button notifies its dialog before SendDlgItemMessageW returns, so the engine's record
    // can be read at once without pumping messages.
    SendDlgItemMessageW(window_, IDC_CONNECT, BM_CLICK, 0, 0);

    auto connects = engine_.connects();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].port, c.expected.port);
    EXPECT_EQ(connects[0].speedMode, c.expected.speedMode);
    EXPECT_EQ(connects[0].dataFile, c.expected.dataFile);
}

// The expected port is the index plus one, the speed mode is 2 with the box checked and 1 without,
// and the last number is 1 for a data file. Index 254 with both options thus gives {255, 2, 1},
// and the rows include both ends of the list.
INSTANTIATE_TEST_SUITE_P(Ports, ConnectTest,
                         testing::Values(ConnectCase{0, false, false, {1, 1, 0}},
                                         ConnectCase{1, true, false, {2, 2, 0}},
                                         ConnectCase{9, false, true, {10, 1, 1}},
                                         ConnectCase{254, true, true, {255, 2, 1}}));

struct CommandCase {
    int id;
    const char* engineCall;  // nullptr: not handled, nothing reaches the engine
};

// Commands go straight to the dialog procedure, so a control that is disabled at step index 0,
// such as IDC_START_UPLOAD, still gets its command handled. IDOK and IDCANCEL are what Enter and
// Escape send in a dialog, and they must do nothing.
TEST_F(MainDialogTest, CommandsReachTheEngineOrAreNotHandled) {
    const CommandCase cases[] = {
        {IDC_DISCONNECT, "disconnect"},
        {IDC_FINISH_DISCONNECT, "disconnect"},
        {IDC_START_UPLOAD, "startUpload"},
        {IDC_COMMAND6, "sendCommand6"},
        {IDOK, nullptr},
        {IDCANCEL, nullptr},
        {IDC_FILE_STATUS, nullptr},
        {IDC_PORT_LIST, nullptr},
        {IDC_CONNECTION_STATUS, nullptr},
        {IDC_FAST_SPEED, nullptr},
        {IDC_UPLOAD_STATUS, nullptr},
        {IDC_HEADING_STEP1, nullptr},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.id);
        // One dialog serves the whole table and the engine's record keeps growing, so each case is
        // measured against the count before it.
        size_t before = engine_.calls().size();
        EXPECT_EQ(command(c.id), c.engineCall != nullptr ? TRUE : FALSE);
        auto calls = engine_.calls();
        if (c.engineCall != nullptr) {
            // This has to be an ASSERT, because calls.back() on an empty list would be undefined.
            ASSERT_EQ(calls.size(), before + 1);
            EXPECT_EQ(calls.back(), c.engineCall);
        } else {
            EXPECT_EQ(calls.size(), before);
        }
        // IDCANCEL in particular must not close the window, or the later commands would go to a
        // dead handle.
        EXPECT_TRUE(IsWindow(window_));
    }
    // Sending commands does not move the dialog on by itself; the steps follow file acceptance and
    // reported statuses.
    expectStep(0);
}

// A file to choose and what the dialog makes of it. For an accepted file the flag is also the
// third argument of the engine's connect: 0 for firmware, 1 for a data file.
struct FileCase {
    const char* name;
    std::function<bool(const std::filesystem::path&)> write;  // null: no file at all
    const wchar_t* statusLine;
    int dataFileFlag;  // -1: refused
};

const FileCase kFileCases[] = {
    {"Missing", nullptr, kUnableToOpen, -1},
    {"PlainText", [](const auto& p) { return writeText(p, "just some notes, no header"); },
     kNotValid, -1},
    {"ShortHeader", [](const auto& p) { return writeText(p, "SVFW0123"); }, kNotValid, -1},
    {"RecordOutsidePayload",
     [](const auto& p) {
         return sim::FirmwareImageBuilder()
             .productCode(1)
             .deviceId(kTestDeviceId)
             .dataRecord({1, 2})
             .record({5, 0, 200, 0})
             .writeFile(p);
     },
     kNotValid, -1},
    {"FirmwareWithoutRecords",
     [](const auto& p) {
         // Payload bytes alone do not make an image acceptable.
         sim::FirmwareImageBuilder builder;
         builder.productCode(1).appendPayload({1, 2, 3});
         return builder.writeFile(p);
     },
     kNotValid, -1},
    {"DataFileWithoutPayload", [](const auto& p) { return writeDataFile(p, {}); }, kNotValid, -1},
    // Judged by the procedures of the devices the image lists.
    {"RecordsTheBasicUploadNeverSends",
     [](const auto& p) {
         // No version is set on this builder, which is why the line ends in zeros.
         return sim::FirmwareImageBuilder()
             .productCode(1)
             .deviceId(0x00010007)
             .byteRecordA(1)
             .record({8, 0, 0, 900})
             .record({3, 0, 200, 0x7FFFFFFF})
             .writeFile(p);
     },
     L"Validated: Orlan Firmware, version: 00.00.00.00", 0},
    {"PayloadOutOfRangeThatNothingReads",
     [](const auto& p) {
         // The image is built complete and the length in its header is changed afterwards. If
         // overwriteU32 fails, nothing is written and the lambda returns false, which stops the
         // test at its ASSERT.
         std::vector<uint8_t> bytes =
             sim::FirmwareImageBuilder().productCode(1).byteRecordA(1).stepRecord(2).build();
         return sim::overwriteU32(bytes, sim::header_field::kPayloadLength, 0x00100000) &&
                sim::writeBytesToFile(p, bytes);
     },
     L"Validated: Orlan Firmware, version: 00.00.00.00", 0},
    {"OnlyAnEmptyStream",
     [](const auto& p) {
         return sim::FirmwareImageBuilder()
             .productCode(2)
             .deviceId(0x00020001)
             .stream({})
             .writeFile(p);
     },
     kNotValid, -1},
    {"OnlyTheUnlistedProcedureCouldUploadIt",
     [](const auto& p) {
         // The stream holds four bytes this time, so emptiness is not the reason for the refusal.
         // The image lists the same device as the accepted RecordsTheBasicUploadNeverSends.
         return sim::FirmwareImageBuilder()
             .productCode(1)
             .deviceId(0x00010007)
             .stream({1, 2, 3, 4})
             .writeFile(p);
     },
     kNotValid, -1},
    {"OrlanFirmware", [](const auto& p) { return writeFirmware(p, 1, 0x01030007); },
     L"Validated: Orlan Firmware, version: 01.03.00.07", 0},
    {"QuendaFirmware", [](const auto& p) { return writeFirmware(p, 2, 0x02000100); },
     L"Validated: Quenda firmware, version: 02.00.01.00", 0},
    {"PelmarFirmware", [](const auto& p) { return writeFirmware(p, 3, 0x0A0B0C0D); },
     L"Validated: Pelmar Firmware, version: 10.11.12.13", 0},
    {"SarvikFirmware", [](const auto& p) { return writeFirmware(p, 5, 0x01030007); },
     L"Validated: Sarvik firmware, version: 01.03.00.07", 0},
    {"VarnoxFirmware", [](const auto& p) { return writeFirmware(p, 6, 0x63646566); },
     L"Validated: Varnox firmware, version: 99.100.101.102", 0},
    {"TolmenFirmware", [](const auto& p) { return writeFirmware(p, 0x0101, 0x7805FF00); },
     L"Validated: Tolmen firmware, version: 120.05.255.00", 0},
    {"ProductCodeZero", [](const auto& p) { return writeFirmware(p, 0, 0x01030007); },
     L"01.03.00.07", 0},
    {"ProductCodeFour", [](const auto& p) { return writeFirmware(p, 4, 0x01030007); },
     L"01.03.00.07", 0},
    {"UnknownProductCode", [](const auto& p) { return writeFirmware(p, 0x0102, 0); },
     L"00.00.00.00", 0},
    {"DataFile",
     [](const auto& p) {
         return writeDataFile(p, {1, 2, 3, 4, 5});
     },
     L"File validated: Astronomical data for Solvane Quenda", 1},
};

class FileAcceptanceTest : public MainDialogTest, public testing::WithParamInterface<FileCase> {};

TEST_P(FileAcceptanceTest, ShowsWhatTheFileIsAndMovesOnOnlyIfAccepted) {
    const FileCase& c = GetParam();
    ScratchFolder folder;
    auto path = folder.file("chosen.bin");
    // A std::function made from nullptr tests false, so for the Missing case the path names a file
    // that was never created.
    if (c.write) {
        ASSERT_TRUE(c.write(path));
    }
    accept(dialog_, path);

    EXPECT_EQ(text(IDC_FILE_STATUS), c.statusLine);
    // A refused file must leave no trace in the engine, not even a setFile call.
    if (c.dataFileFlag < 0) {
        expectStep(0);
        EXPECT_TRUE(engine_.calls().empty());
        return;
    }
    expectStep(1);
    ASSERT_EQ(engine_.files().size(), 1u);
    EXPECT_EQ(engine_.files()[0], pathText(path));
    // The dialog does not show the file kind as a value of its own, so the test connects and reads
    // it from the engine call.
    command(IDC_CONNECT);
    ASSERT_EQ(engine_.connects().size(), 1u);
    // Refused cases have returned above, so -1 never reaches this cast.
    EXPECT_EQ(engine_.connects()[0].dataFile, static_cast<uint32_t>(c.dataFileFlag));
}

INSTANTIATE_TEST_SUITE_P(Files, FileAcceptanceTest, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<FileCase>& info) {
                             return std::string(info.param.name);
                         });

// A refusal must not lock the user out: the open button stays enabled, and the next file is judged
// afresh.
TEST_F(MainDialogTest, RefusedFileCanBeFollowedByAnotherChoice) {
    ScratchFolder folder;
    ASSERT_TRUE(writeText(folder.file("wrong.txt"), "nothing to upload"));
    ASSERT_TRUE(writeDataFile(folder.file("stars.bin"), {4, 5, 6}));

    accept(dialog_, folder.file("wrong.txt"));
    EXPECT_TRUE(enabled(IDC_OPEN_FILE));
    accept(dialog_, folder.file("stars.bin"));
    EXPECT_EQ(text(IDC_FILE_STATUS), L"File validated: Astronomical data for Solvane Quenda");
    // The list holds the second path alone, which shows that the refused one was never handed
    // over.
    EXPECT_EQ(engine_.files(), std::vector<std::u16string>{pathText(folder.file("stars.bin"))});
}

TEST_F(MainDialogTest, MinimumTrackingSizeIs200By200) {
    // The structure starts as zeros, so a 200 can only have been filled in while the message was
    // handled.
    MINMAXINFO info{};
    SendMessageW(window_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 200);
    EXPECT_EQ(info.ptMinTrackSize.y, 200);
}

TEST_F(MainDialogTest, BoldHeadingFontIsReleasedWithTheDialog) {
    HFONT bold = fontHandleOf(GetDlgItem(window_, IDC_HEADING_STEP1));
    // Proves that the handle is live beforehand; without this, the 0 expected below could come
    // from a handle that was never a font.
    ASSERT_EQ(GetObjectType(bold), static_cast<DWORD>(OBJ_FONT));
    // TearDown asks IsWindow first, so destroying the window early does not destroy it twice.
    DestroyWindow(window_);
    EXPECT_EQ(GetObjectType(bold), 0u) << "the bold font outlives the dialog";
}

}  // namespace
