#include "web/window_json.h"

#include <nlohmann/json.hpp>

#include "app/browser_port_texts.h"
#include "app/usb_adapter_texts.h"
#include "app/window_texts.h"

namespace {

std::string dump(const nlohmann::json& value) {
    // Text that is not UTF-8 (a file name) is replaced, never thrown at.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string windowStateJson(const WindowState& state) {
    // The page chooses the port on the Connect click: it has no port list to enable.
    const EnabledControls& on = state.enabled;
    const nlohmann::json value = {
        {"step", state.step},
        {"enabled",
         {{"openFile", on.openFile},
          {"connect", on.connect},
          {"disconnect", on.disconnect},
          {"speed", on.speed},
          {"upload", on.upload},
          {"finish", on.finish}}},
        {"fileName", state.fileName},
        {"fileStatus", state.fileStatus},
        {"fileDetail", state.fileDetail},
        {"portDescription", state.portDescription},
        {"connectionStatus", state.connectionStatus},
        {"portDetail", state.portDetail},
        {"uploadStatus", state.uploadStatus},
        {"uploadDetail", state.uploadDetail},
        {"progress",
         {{"done", state.progress.done},
          {"total", state.progress.total},
          {"shown", state.progress.shown}}},
        {"focus", focusTargetName(state.focus)},
        {"focusMoves", state.focusMoves},
        {"checkingFile", state.checkingFile},
        {"uploadRunning", state.uploadRunning},
        {"closeAsks", state.closeAsks},
        {"dataFile", state.dataFile},
        {"reportOffered", state.reportOffered},
        {"errorDetails",
         {{"file", state.errorDetails.file},
          {"port", state.errorDetails.port},
          {"upload", state.errorDetails.upload}}},
    };
    return dump(value);
}

std::string staticTextsJson() {
    nlohmann::json aboutItems = nlohmann::json::array();
    for (const char* item : kAboutItems) {
        aboutItems.push_back(item);
    }
    const nlohmann::json value = {
        {"caption", kMainCaption},
        {"headings", {kHeadingStep1, kHeadingStep2, kHeadingStep3, kHeadingStep4}},
        {"statusLabel", kStatusLabel},
        {"portLabel", kPortLabel},
        {"aboutButton", kAboutButton},
        {"openFileButton", kOpenFileButton},
        {"connectButton", kConnectButton},
        {"disconnectButton", kDisconnectButton},
        {"speedBox", kFastSpeedBox},
        {"uploadButton", kStartUploadButton},
        {"exitButton", kExitButton},
        {"closeDuringUpload", kCloseDuringUpload},
        {"serialPortsRefused", kSerialPortsRefused},
        {"usb",
         {{"connectButton", kConnectUsbButton},
          {"chooserNote", kUsbChooserNote},
          {"noAdapterChosen", kUsbNoAdapterChosen},
          {"devicesRefused", kUsbDevicesRefused}}},
        {"saveReportButton", kSaveReportButton},
        {"reportFileName", kReportFileName},
        {"about",
         {{"caption", kAboutCaption},
          {"title", kAboutTitle},
          {"purpose", kAboutPurpose},
          {"items", aboutItems},
          {"credit", kAboutCredit},
          {"webHost", kWebHost},
          {"webAddress", kWebAddress}}},
    };
    return dump(value);
}
