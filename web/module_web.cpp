// The module the page loads: one session of the engine in the browser, driven by
// the page through the functions below (web/engine_api.js queues the calls, so
// none starts while another is still running or suspended on the host).
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue_offer.h"
#include "app/translation.h"
#include "platform/web/js_host_web.h"
#include "web/catalogue_json.h"
#include "web/web_session.h"
#include "web/window_json.h"

namespace {

// clang-format off
EM_JS(void, solvane_show_window, (const char* json), {
    const host = Module['host'];
    if (host && typeof host.showWindow === 'function') {
        try {
            host.showWindow(JSON.parse(UTF8ToString(json)));
        } catch (e) {
            console.error('showWindow failed', e);
        }
    }
});
EM_JS(void, solvane_show_catalogue, (const char* json), {
    const host = Module['host'];
    if (host && typeof host.showCatalogue === 'function') {
        try {
            host.showCatalogue(JSON.parse(UTF8ToString(json)));
        } catch (e) {
            console.error('showCatalogue failed', e);
        }
    }
});
// clang-format on

void showCatalogue();

class PageView : public iWindowView {
  public:
    void show(const WindowState& state) override {
        json_ = windowStateJson(state, language);
        solvane_show_window(json_.c_str());
        // A device that has said what it is puts its entries first.
        if (state.connectionStatus != lastConnectionStatus_) {
            lastConnectionStatus_ = state.connectionStatus;
            showCatalogue();
        }
    }

    const Catalogue* language = nullptr;  // English when null

  private:
    std::string json_;
    std::string lastConnectionStatus_;
};

struct Session {
    JsWebHost host;
    PageView view;
    WebSession web{host, view, [] { return static_cast<uint64_t>(emscripten_get_now()); }};
    CatalogueOffer catalogue;
};

Session* session = nullptr;

// Received bytes arrive here, at most this many per call.
constexpr size_t kReceiveBufferSize = 4096;
uint8_t receiveBuffer[kReceiveBufferSize];

// The catalogue's offer after every change of it, of the device or of the language.
void showCatalogue() {
    if (session == nullptr) {
        return;  // the window's first state, while the session is made
    }
    session->catalogue.setDeviceType(session->web.deviceType());
    if (!session->catalogue.state().shown) {
        return;
    }
    static std::string json;
    json = catalogueOfferJson(session->catalogue.state(), session->view.language);
    solvane_show_catalogue(json.c_str());
}

}  // namespace

int main() {
    static Session theSession;
    session = &theSession;
    session->web.window().publish();
    return 0;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* solvane_texts() {
    static std::string texts;
    texts = staticTextsJson(session->view.language);
    return texts.c_str();
}

// tags: the preferred languages, best first, separated by commas ("de-CH,de,en").
// The window is shown again in the language chosen.
EMSCRIPTEN_KEEPALIVE void solvane_set_language(const char* tags) {
    std::vector<std::string> preferred(1);
    for (const char* c = tags != nullptr ? tags : ""; *c != '\0'; ++c) {
        if (*c == ',') {
            preferred.emplace_back();
        } else {
            preferred.back() += *c;
        }
    }
    session->view.language = catalogueForPreferences(preferred);
    session->catalogue.setLanguage(session->view.language != nullptr ? session->view.language->code
                                                                     : kEnglishCode);
    session->web.window().publish();
    showCatalogue();
}

// A text of the page's own (web/page_texts.js) in the window's language.
EMSCRIPTEN_KEEPALIVE const char* solvane_translate(const char* english) {
    static std::string shown;
    shown = translate(session->view.language, english != nullptr ? english : "");
    return shown.c_str();
}

EMSCRIPTEN_KEEPALIVE uint8_t* solvane_receive_buffer() {
    return receiveBuffer;
}

EMSCRIPTEN_KEEPALIVE size_t solvane_receive_buffer_size() {
    return kReceiveBufferSize;
}

// bytes: from malloc, freed here.
EMSCRIPTEN_KEEPALIVE void solvane_choose_file(const char* name, uint8_t* bytes, size_t count) {
    session->web.chooseFile(name != nullptr ? name : "", bytes, count);
    std::free(bytes);
}

EMSCRIPTEN_KEEPALIVE void solvane_port_chosen(const char* description) {
    session->web.portChosen(description != nullptr ? description : "");
}

EMSCRIPTEN_KEEPALIVE void solvane_port_over_usb(int overUsb) {
    session->web.portOverUsb(overUsb != 0);
}

EMSCRIPTEN_KEEPALIVE void solvane_port_not_chosen(int overUsb, const char* refusal) {
    session->web.portNotChosen(overUsb != 0, refusal != nullptr ? refusal : "");
}

EMSCRIPTEN_KEEPALIVE void solvane_connect(int use115200) {
    session->web.connect(use115200 != 0);
}

EMSCRIPTEN_KEEPALIVE void solvane_disconnect() {
    session->web.window().disconnect();
}

EMSCRIPTEN_KEEPALIVE void solvane_upload() {
    session->web.upload();
}

EMSCRIPTEN_KEEPALIVE void solvane_finish() {
    session->web.window().finish();
}

EMSCRIPTEN_KEEPALIVE void solvane_received(size_t count) {
    session->web.drive().received(receiveBuffer,
                                  count < kReceiveBufferSize ? count : kReceiveBufferSize);
}

EMSCRIPTEN_KEEPALIVE void solvane_port_lost() {
    session->web.portLost();
}

EMSCRIPTEN_KEEPALIVE void solvane_tick() {
    session->web.tick();
}

// The support report so far, the browser's user agent standing for the system;
// valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* solvane_report(const char* userAgent) {
    static std::string report;
    report = session->web.reportText(userAgent != nullptr ? userAgent : "");
    return report.c_str();
}

// The maker's catalogue as the page fetched it from beside itself.
EMSCRIPTEN_KEEPALIVE void solvane_catalogue_load(const char* text) {
    session->catalogue.load(text != nullptr ? text : "");
    showCatalogue();
}

// The page is to fetch this entry: {path, size} as JSON, or "" when it is not to
// (no such entry, a fetch going on, step 1 not open to a file).
EMSCRIPTEN_KEEPALIVE const char* solvane_catalogue_fetch(size_t index) {
    static std::string order;
    order.clear();
    if (session->web.window().state().enabled.openFile) {
        order = fetchOrderJson(session->catalogue.startFetch(index));
    }
    showCatalogue();
    return order.c_str();
}

EMSCRIPTEN_KEEPALIVE void solvane_catalogue_fetch_progress(double done) {
    session->catalogue.fetchProgress(static_cast<uint64_t>(done));
    showCatalogue();
}

// failure: 0 offline, 1 an error status, 2 cut short, 3 an address elsewhere.
EMSCRIPTEN_KEEPALIVE void solvane_catalogue_fetch_failed(int failure, int httpStatus, double done) {
    const FetchFailure kinds[] = {FetchFailure::Offline, FetchFailure::Status, FetchFailure::Cut,
                                  FetchFailure::Elsewhere};
    const FetchFailure kind = failure >= 0 && failure < 4 ? kinds[failure] : FetchFailure::Offline;
    session->catalogue.fetchFailed(kind, httpStatus, static_cast<uint64_t>(done));
    showCatalogue();
}

// The fetched bytes (from malloc, freed here): examined as the chosen file when
// they are the entry's.
EMSCRIPTEN_KEEPALIVE void solvane_catalogue_fetched(uint8_t* bytes, size_t count) {
    const CatalogueItem* taken = session->catalogue.fetched(bytes, count);
    showCatalogue();
    if (taken != nullptr) {
        session->web.chooseFile(itemFileName(*taken), bytes, count);
    }
    std::free(bytes);
}

}  // extern "C"
