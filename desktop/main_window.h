#pragma once
// The four-step window of the desktop program. It drives the engine only through
// iBootLoaderControl and learns what happens through iMainDlgCallback, which the
// relay (AppModel) calls on this thread; its iWMUserSender makes a queued call into
// the Qt event loop, so engine notifications are handled here, in order.
#include <QWidget>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/contracts.h"
#include "app/line_facts.h"
#include "app/silence_watch.h"
#include "desktop/file_check.h"
#include "desktop/local_file.h"
#include "desktop/port_box.h"
#include "engine/firmware_check.h"

class AppModel;
class LineObserver;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class QPushButton;

// Asks the user for an upload file; an empty URL when cancelled. Tests put their
// own in place of the desktop's file dialog. A URL, not a path: it keeps a file
// name's bytes whole.
using FileChooser = std::function<QUrl(QWidget* parent)>;
FileChooser nativeFileChooser();

// The window's clock for how long the device has been silent; tests move their own.
using LineClock = std::function<std::chrono::steady_clock::time_point()>;

class MainWindow : public QWidget, public iMainDlgCallback, public iWMUserSender {
    Q_OBJECT

  public:
    struct Seams {
        FileChooser chooseFile;
        PortLister listPorts;
        FileExaminer examineFile = defaultExaminer();
        LineClock now = [] { return std::chrono::steady_clock::now(); };
        // How long the device may be silent during an upload before the window
        // says what to check.
        std::chrono::milliseconds quietLimit{10000};
        // What the window learns of the line; the observer's when null.
        const iLineFacts* lineFacts = nullptr;
    };
    static FileExaminer defaultExaminer();

    MainWindow(iBootLoaderControl& engine, AppModel& model, LineObserver& line, Seams seams);

    ~MainWindow() override;

    void showFileStatus(uint32_t status) override;
    void showConnectionStatus(uint32_t status) override;
    void showBootInfo(uint32_t value, const BootInfo& info) override;
    void showUploadStatus(uint32_t status) override;
    void showProgress(uint32_t done, uint32_t total) override;

    bool sendUserMessage(uint32_t code, uint32_t value) override;

    // The file chosen in the file dialog or dropped on the window: read and
    // checked on a thread of its own, then shown.
    void acceptChosenFile(const QUrl& url);
    bool uploadRunning() const { return uploadRunning_; }
    bool checkingFile() const { return fileCheck_->running(); }
    // Looks whether the device has answered since the last look; a timer calls
    // it during an upload.
    void checkForSilence();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Runs on this window's thread, queued by sendUserMessage: hands every user
    // message received so far to the relay, in order.
    Q_INVOKABLE void dispatchUserMessages();

    void buildControls();
    void buildFileStep(QGridLayout* grid, int& row);
    void buildConnectStep(QGridLayout* grid, int& row);
    void buildUploadStep(QGridLayout* grid, int& row);
    void buildFinishStep(QGridLayout* grid, int& row);
    void showExamination(const FileCheckResult& verdict);
    void showRecordsNotSent();
    void onPortFailed();
    void endLineWatch();
    // The line clock in milliseconds, for the silence watch.
    uint64_t clockMs() const;
    void enableStep(int index);
    void moveToStep(int index);  // kStepUnchanged leaves the step
    void selectFile();
    void connectToDevice();
    void startUpload();
    void showStatus(QLineEdit* line, uint32_t status);
    void showDetail(QLabel* detail, const QString& text);
    // Makes the window tall enough for what its wrapped lines now hold.
    void growForContents();

    struct UserMessage {
        uint32_t code;
        uint32_t value;
    };
    // Filled on the engine thread, emptied on this one, under a lock of this
    // program's own (capacity is kept, so a long upload does not allocate).
    std::mutex userMessagesLock_;
    std::vector<UserMessage> userMessages_;
    std::vector<UserMessage> dispatching_;

    iBootLoaderControl& engine_;
    AppModel& model_;
    LineObserver& line_;
    const iLineFacts& facts_;  // the observer's, or a test's
    Seams seams_;
    uint32_t dataFile_ = 0;
    LocalFile checkedFile_;        // the file being checked or last accepted
    BasicEarlyStop earlyStop_;     // of the accepted firmware image
    bool basicUploadRan_ = false;  // the connected device takes the basic upload
    QTimer* silenceTimer_ = nullptr;
    SilenceWatch silence_;
    bool portLost_ = false;
    bool uploadRunning_ = false;
    QFont headingFont_;
    QFont boldHeadingFont_;

    FileCheck* fileCheck_ = nullptr;
    QLabel* headings_[4] = {};
    QPushButton* openFile_ = nullptr;
    QLineEdit* fileStatus_ = nullptr;
    QLabel* fileDetail_ = nullptr;
    PortBox* portBox_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* disconnect_ = nullptr;
    QCheckBox* fastSpeed_ = nullptr;
    QLineEdit* connectionStatus_ = nullptr;
    QLabel* portDetail_ = nullptr;
    QPushButton* startUpload_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLineEdit* uploadStatus_ = nullptr;
    QLabel* uploadDetail_ = nullptr;
    QPushButton* finishDisconnect_ = nullptr;
};
