#pragma once
// The page's window, decided here and only drawn by the page: the step, which
// controls are enabled, the status lines and the lines below them, the progress
// and whether an upload runs. It follows the same step rules and texts as the
// desktop window; every change goes to the page whole (WindowState).
#include <cstdint>
#include <string>

#include "app/contracts.h"
#include "engine/firmware_check.h"
#include "platform/web/web_host.h"

struct ProgressView {
    uint32_t done = 0;
    uint32_t total = 0;
    bool shown = false;  // false until an upload has counted something
};

// Controls that follow the step.
struct EnabledControls {
    bool openFile = false;
    bool connect = false;  // choosing the port happens on this click
    bool disconnect = false;
    bool speed = false;  // the 115200 check box
    bool upload = false;
    bool finish = false;  // step 4's Disconnect
};

struct WindowState {
    int step = 1;  // 1 to 4
    EnabledControls enabled;
    std::string fileStatus;
    std::string fileDetail;  // why a file was refused
    std::string connectionStatus;
    std::string portDetail;  // why the port did not open, or that it went away
    std::string uploadStatus;
    // The device has gone silent during the upload, or records were not sent.
    std::string uploadDetail;
    ProgressView progress;
    bool uploadRunning = false;
    bool dataFile = false;
};

// Where the state goes: the page, or a test.
class iWindowView {
  public:
    virtual void show(const WindowState& state) = 0;

  protected:
    ~iWindowView() = default;
};

class WebWindow : public iMainDlgCallback {
  public:
    // lastOpen: why the port last failed to open, kept by the link; it is in place
    // before status 6 arrives.
    WebWindow(iBootLoaderControl& engine, iWindowView& view, const WebPortOpen& lastOpen);

    // The user's actions. chooseFile takes a file already in the module's file
    // system, by its path there, and the name the user knows it by.
    void chooseFile(const std::string& path, const std::string& shownName);
    void connect(bool use115200);
    void disconnect();
    void upload();
    void finish();
    // The page's port went away while open.
    void portLost();
    // The device stopped answering during the upload: the hint goes below the
    // upload status and Disconnect is offered; an answer takes both back.
    void showSilence(const std::string& hint);
    void clearSilence();

    void showFileStatus(uint32_t status) override;
    void showConnectionStatus(uint32_t status) override;
    void showBootInfo(uint32_t value, const BootInfo& info) override;
    void showUploadStatus(uint32_t status) override;
    void showProgress(uint32_t done, uint32_t total) override;

    const WindowState& state() const { return state_; }
    void publish() { view_.show(state_); }

  private:
    void enableStep(int index);
    void moveToStep(int index);
    void showRecordsNotSent();

    iBootLoaderControl& engine_;
    iWindowView& view_;
    WindowState state_;
    const WebPortOpen& lastOpen_;
    BasicEarlyStop earlyStop_;     // of the accepted firmware image
    bool basicUploadRan_ = false;  // the connected device takes the basic upload
};
