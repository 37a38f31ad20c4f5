// Prints the texts the windows assemble at run time (the slow-adapter notice,
// every port advice, every refusal), in one language as a user reads them:
// assembled_texts LANG (de, fr, es, it, ja; en for the English). Texts are
// separated by lines of "----". A translator reads them whole; the tests run
// scripts/check_wording.py --texts over them (typography of the whole text).
#include <cstdio>
#include <string>
#include <vector>

#include "app/adapter_texts.h"
#include "app/browser_port_texts.h"
#include "app/file_choice_texts.h"
#include "app/file_examination.h"
#include "app/front_end_texts.h"
#include "app/port_advice_texts.h"
#include "app/translation.h"
#include "app/usb_adapter_texts.h"
#include "engine/firmware_check.h"
#include "engine/status_codes.h"
#include "util/utf.h"

namespace {

PortOpenFacts permissionFacts(PermissionCause cause) {
    PortOpenFacts facts;
    facts.failure = PortOpenFailure::PermissionDenied;
    facts.permission.cause = cause;
    facts.permission.group = "dialout";
    return facts;
}

void portAdvice(std::vector<std::string>& texts) {
    const std::string port = "/dev/ttyUSB0";
    for (PermissionCause cause :
         {PermissionCause::NoUserGroup, PermissionCause::GroupMayNotReadWrite,
          PermissionCause::JoinedAfterLogin, PermissionCause::NotInGroup,
          PermissionCause::NotTold}) {
        texts.push_back(explainPortOpenFailure(port, permissionFacts(cause)));
    }
    PortOpenFacts held;
    held.failure = PortOpenFailure::InUse;
    texts.push_back(explainPortOpenFailure(port, held));
    held.holderVisibility = HolderVisibility::NeverTold;
    texts.push_back(explainPortOpenFailure("COM3", held));
    held.holders = {{41, "gpsd"}, {42, "minicom"}};
    texts.push_back(explainPortOpenFailure(port, held));
    PortOpenFacts missing;
    missing.failure = PortOpenFailure::NotFound;
    texts.push_back(explainPortOpenFailure("/dev/ttyUSB3", missing));
    SerialPortInfo ftdi;
    ftdi.name = "/dev/ttyUSB0";
    ftdi.description = "ftdi_sio, USB 0403:6001";
    ftdi.adapter = {AdapterChip::Ftdi, 16};
    missing.portsPresent = {ftdi};
    texts.push_back(explainPortOpenFailure("/dev/ttyUSB3", missing));
    PortOpenFacts other;
    other.failure = PortOpenFailure::Other;
    texts.push_back(explainPortOpenFailure(port, other));
    texts.push_back(sharedPortWarning(port, {{41, "gpsd"}, {42, "minicom"}}));
    texts.push_back(portDescription(ftdi));
}

void browserAdvice(std::vector<std::string>& texts) {
    for (PortOpenFailure failure : {PortOpenFailure::NotFound, PortOpenFailure::PermissionDenied,
                                    PortOpenFailure::InUse, PortOpenFailure::Other}) {
        texts.push_back(explainBrowserPortFailure({failure, "NetworkError"}));
        texts.push_back(explainUsbPortFailure({failure, ""}));
    }
    texts.push_back(explainUsbPortFailure({PortOpenFailure::NotFound, "NotFoundError"}));
    texts.push_back(browserPortWentAwayText());
    texts.push_back(kSerialPortsRefused);
    texts.push_back(kPortLostText);
    texts.push_back(kUsbChooserNote);
    texts.push_back(kUsbNoAdapterChosen);
    texts.push_back(kUsbDevicesRefused);
}

void slowLineNotices(std::vector<std::string>& texts) {
    AnswerHold slow;
    slow.holdNs = 15'600'000;
    slow.wireNs = 7'800'000;
    AdapterLatency notTaken;
    notTaken.flagsKnown = true;
    notTaken.adapter = {AdapterChip::Ftdi, 16};
    AdapterLatency timerUnknown;
    timerUnknown.flagsKnown = true;
    AdapterLatency taken;
    taken.flagsKnown = true;
    taken.taken = true;
    AdapterLatency already;
    already.flagsKnown = true;
    already.lowLatencyBefore = true;
    for (const AdapterLatency& adapter :
         {notTaken, timerUnknown, taken, already, AdapterLatency{}}) {
        texts.push_back(slowLineNotice("/dev/ttyUSB0", slow, adapter, HostSystem::Linux));
    }
    texts.push_back(slowLineNotice("COM3", slow, AdapterLatency{}, HostSystem::Windows));
    texts.push_back(slowLineNotice("", slow, AdapterLatency{}, HostSystem::Browser));
}

LoadedImage firmwareImage(std::vector<Record> records) {
    LoadedImage image;
    image.kind = kKindFirmware;
    image.outcome = LoadOutcome::Loaded;
    image.records = std::move(records);
    return image;
}

void refusals(std::vector<std::string>& texts) {
    FileExamination examination;
    for (FileAccess access : {FileAccess::Missing, FileAccess::Folder, FileAccess::NotAFile,
                              FileAccess::NotReadable, FileAccess::Readable}) {
        texts.push_back(fileRefusalLine(examination, "quenda.bin", FileFacts{access, false, 0}));
    }
    examination.header = HeaderCheck::NotUploadFile;
    texts.push_back(
        fileRefusalLine(examination, "notes.txt", FileFacts{FileAccess::Readable, true, 3}));
    texts.push_back(fileRefusalLine(examination, "notes.txt", FileFacts{}));
    // Images that neither procedure, or one of them, can upload.
    const std::vector<std::vector<Record>> images = {
        {Record{kDataRecord, 0, 300, 0}},
        {Record{12, 0, 0, 0}},
        {},
    };
    for (const std::vector<Record>& records : images) {
        FileExamination refused;
        refused.header = HeaderCheck::Ok;
        refused.image = firmwareImage(records);
        refused.firmware = checkListedProcedures(refused.image);
        refused.reason = refused.firmware.reason;
        texts.push_back(fileRefusalLine(refused, "bad.bin", FileFacts{}));
        texts.push_back(checkProcedure(refused.image, UploadProcedure::Basic).reason);
        texts.push_back(checkProcedure(refused.image, UploadProcedure::Streamed).reason);
    }
    texts.push_back(recordsNotSentText(3, 12, 1));
    texts.push_back(recordsNotSentText(3, 12, 40));
    texts.push_back(checkingFileText("quenda.bin"));
    const uint8_t frame[] = {0x55, 0x02};
    texts.push_back(silentDeviceHint(12, frame, 2, 9600));
    texts.push_back(silentDeviceHint(12, nullptr, 0, 9600));
    texts.push_back(portWentAwayText("/dev/ttyUSB0"));
    texts.push_back(progressText(7, 12));
    texts.push_back(firmwareText(1, 0x01030007));
    for (uint32_t code = 0; code <= kHighestStatus; ++code) {
        texts.push_back(toUtf8(statusMessage(code)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assembled_texts de|fr|es|it|ja|en\n");
        return 2;
    }
    const Catalogue* catalogue = catalogueFor(argv[1]);
    if (catalogue == nullptr && !languageKnown(argv[1])) {
        std::fprintf(stderr, "assembled_texts: no catalogue for %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> texts;
    slowLineNotices(texts);
    portAdvice(texts);
    browserAdvice(texts);
    refusals(texts);
    bool first = true;
    for (const std::string& text : texts) {
        std::printf("%s%s", first ? "" : "\n----\n", translate(catalogue, text).c_str());
        first = false;
    }
    std::printf("\n");
    return 0;
}
