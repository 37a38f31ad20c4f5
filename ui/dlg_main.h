#pragma once
// The main four-step dialog (template 100): select the file, connect, upload,
// finish. It commands the engine through iBootLoaderControl and learns what
// happens only through the iMainDlgCallback operations that the AppModel calls on
// the user-interface thread.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>

#include "app/app_model.h"
#include "app/contracts.h"
#include "app/step_rules.h"
#include "util/wide_text.h"

class DlgMain : public iMainDlgCallback, public iWMUserSender {
  public:
    // The port number travels to the engine and the device as one byte.
    static constexpr int kHighestPort = 255;

    DlgMain(HINSTANCE instance, iBootLoaderControl& engine, AppModel& model);
    ~DlgMain() override = default;
    DlgMain(const DlgMain&) = delete;
    DlgMain& operator=(const DlgMain&) = delete;

    void showFileStatus(uint32_t status) override;
    void showConnectionStatus(uint32_t status) override;
    void showBootInfo(uint32_t value, const BootInfo& info) override;
    void showUploadStatus(uint32_t status) override;
    void showProgress(uint32_t done, uint32_t total) override;
    // Posts WM_USER to the dialog's window; callable from any thread.
    bool sendUserMessage(uint32_t code, uint32_t value) override;

    // Runs template 100 modally; returns 1 when the dialog has ended.
    INT_PTR doModal(HINSTANCE instance, HWND parent);
    // The dialog procedure; the DlgMain comes as the creation parameter.
    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // What follows the file dialog: checks the file at path and, if it is
    // accepted, shows what it is, moves on to step 2 and hands it to the engine.
    void acceptFile(const WideChar* path);

    // The dialog's window while it exists, else null.
    HWND window() const { return window_.load(); }

  private:
    BOOL onInitDialog(HWND window);
    void onDestroy();
    void enableStep(Step step);
    void moveToStep(std::optional<Step> step);  // none leaves the step
    void selectFile();
    void checkChosenFile();
    BOOL onCommand(int id, int notification, HWND control);
    void connectToSelectedPort();
    void showStatus(int controlId, uint32_t status);
    void showText(int controlId, const char* text);

    HINSTANCE instance_;
    // Read by sendUserMessage on the engine thread, written on the UI thread.
    std::atomic<HWND> window_{nullptr};
    HFONT headingFont_ = nullptr;      // the template's font; not ours to delete
    HFONT boldHeadingFont_ = nullptr;  // created at WM_INITDIALOG, deleted at WM_DESTROY
    iBootLoaderControl& engine_;
    AppModel& model_;
    uint32_t dataFile_ = 0;  // 1 when the accepted file is a data file
    WideChar filePath_[kPathCapacity] = {};
};
