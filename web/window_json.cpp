#include "web/window_json.h"

#include <nlohmann/json.hpp>

#include "app/browser_port_texts.h"
#include "app/translation.h"
#include "app/usb_adapter_texts.h"
#include "app/window_texts.h"

namespace {

// An indent of -1 gives compact text on one line, and the false leaves non-ASCII characters as
// UTF-8 instead of escaping them.
std::string dump(const nlohmann::json& value) {
    // Text that is not UTF-8 (a file name) is replaced, never thrown at.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json languageList() {
    nlohmann::json list = nlohmann::json::array();
    list.push_back({{"code", kEnglishCode}, {"name", kEnglishName}});
    size_t count = 0;
    const Catalogue* const* catalogues = allCatalogues(count);
    for (size_t i = 0; i < count; ++i) {
        list.push_back({{"code", catalogues[i]->code}, {"name", catalogues[i]->name}});
    }
    return list;
}

}  // namespace

std::string windowStateJson(const WindowState& state, const Catalogue* language) {
    const auto shown = [language](const std::string& english) {
        return translate(language, english);
    };
    // The page chooses the port on the Connect click: it has no port list to enable.
    const EnabledControls& on = state.enabled;
    const nlohmann::json value = {
        {"step", stepNumber(state.step)},
        {"enabled",
         {{"openFile", on.openFile},
          {"connect", on.connect},
          {"disconnect", on.disconnect},
          {"speed", on.speed},
          {"upload", on.upload},
          {"finish", on.finish}}},
        {"fileStatus", shown(state.fileStatus)},
        {"fileDetail", shown(state.fileDetail)},
        {"portDescription", shown(state.portDescription)},
        {"connectionStatus", shown(state.connectionStatus)},
        {"portDetail", shown(state.portDetail)},
        {"uploadStatus", shown(state.uploadStatus)},
        {"uploadDetail", shown(state.uploadDetail)},
        {"progress",
         {{"done", state.progress.done},
          {"total", state.progress.total},
          {"shown", state.progress.shown},
          {"barMaximum", state.progress.barMaximum()},
          {"barValue", state.progress.barValue()}}},
        {"focus", focusTargetName(state.focus)},
        {"focusMoves", state.focusMoves},
        {"uploadRunning", state.uploadRunning},
        {"closeAsks", state.closeAsks},
        {"errorDetails",
         {{"file", state.errorDetails.file},
          {"port", state.errorDetails.port},
          {"upload", state.errorDetails.upload}}},
    };
    return dump(value);
}

std::string staticTextsJson(const Catalogue* language) {
    const auto shown = [language](const char* english) { return translate(language, english); };
    nlohmann::json aboutItems = nlohmann::json::array();
    for (const char* item : kAboutItems) {
        aboutItems.push_back(shown(item));
    }
    const nlohmann::json value = {
        {"caption", kMainCaption},
        {"headings",
         {shown(kHeadingStep1), shown(kHeadingStep2), shown(kHeadingStep3), shown(kHeadingStep4)}},
        {"statusLabel", shown(kStatusLabel)},
        {"portLabel", shown(kPortLabel)},
        {"aboutButton", shown(kAboutButton)},
        {"openFileButton", shown(kOpenFileButton)},
        {"connectButton", shown(kConnectButton)},
        {"disconnectButton", shown(kDisconnectButton)},
        {"speedBox", shown(kFastSpeedBox)},
        {"uploadButton", shown(kStartUploadButton)},
        {"exitButton", shown(kExitButton)},
        {"closeDuringUpload", shown(kCloseDuringUpload)},
        {"languageLabel", shown(kLanguageLabel)},
        {"language", language != nullptr ? language->code : kEnglishCode},
        {"languages", languageList()},
        {"usb",
         {{"connectButton", shown(kConnectUsbButton)}, {"chooserNote", shown(kUsbChooserNote)}}},
        {"saveReportButton", shown(kSaveReportButton)},
        {"reportFileName", kReportFileName},
        {"about",
         {{"caption", shown(kAboutCaption)},
          {"title", kAboutTitle},
          {"purpose", shown(kAboutPurpose)},
          {"items", aboutItems},
          {"credit", shown(kAboutCredit)},
          {"webHost", kWebHost},
          {"webAddress", kWebAddress}}},
    };
    return dump(value);
}
