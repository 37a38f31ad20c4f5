#pragma once
// The four-step window of the desktop program: it draws the window model's state
// and hands the user's actions to it. The model drives the engine and hears the
// relay (AppModel), which calls it on this thread; this window's iWMUserSender
// makes a queued call into the Qt event loop, so engine notifications are handled
// here, in order.
#include <QWidget>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/contracts.h"
#include "app/line_facts.h"
#include "app/window_model.h"
#include "desktop/file_check.h"
#include "desktop/fixed_texts.h"
#include "desktop/local_file.h"
#include "desktop/port_box.h"
#include "desktop/qt_texts.h"
#include "desktop/report_file.h"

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

// The language of the window a dialog opens over (null: English, or not the window).
const Catalogue* languageOf(const QWidget* parent);

// The window's clock for how long the device has been silent; tests move their own.
using LineClock = std::function<std::chrono::steady_clock::time_point()>;

class MainWindow : public QWidget, public iWindowView, public iWMUserSender {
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
        // The language the window speaks; English when null.
        const Catalogue* language = nullptr;
        // Where "Save report..." saves the support report.
        ReportPathChooser chooseReportPath = nativeReportPathChooser();
    };
    static FileExaminer defaultExaminer();

    // relay: where the engine's notifications go once they reach this thread.
    MainWindow(iBootLoaderControl& engine, AppModel& relay, LineObserver& line, Seams seams);

    ~MainWindow() override;

    // The rules this window draws; the relay's callback.
    WindowModel& model() { return model_; }
    // The support report so far, for "Save report..." (none until it is given).
    void setReportText(std::function<std::string()> reportText) {
        reportText_ = std::move(reportText);
    }

    using QWidget::show;
    void show(const WindowState& state) override;

    bool sendUserMessage(uint32_t code, uint32_t value) override;

    // Every word of the window again in another language (null: English).
    void setLanguage(const Catalogue* language);
    const Catalogue* language() const { return language_; }

    // The file chosen in the file dialog or dropped on the window: read and
    // checked on a thread of its own, then shown.
    void acceptChosenFile(const QUrl& url);
    bool uploadRunning() const { return model_.state().uploadRunning; }
    bool checkingFile() const { return fileCheck_->running(); }
    // Gives the model the time, for whether the device has answered since the
    // last look; a timer calls it during an upload.
    void checkForSilence();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Runs on this window's thread, queued by sendUserMessage: hands every user
    // message received so far to the model or the relay, in order.
    Q_INVOKABLE void dispatchUserMessages();

    void buildControls();
    // Wide enough for every status message in the window's language.
    void fitStatusLines();
    void buildFileStep(QGridLayout* grid, int& row);
    void buildConnectStep(QGridLayout* grid, int& row);
    void buildUploadStep(QGridLayout* grid, int& row);
    void buildFinishStep(QGridLayout* grid, int& row);
    // The line clock in milliseconds, for the silence watch.
    uint64_t clockMs() const;
    void selectFile();
    void connectToDevice();
    void startUpload();
    // Asks where, and writes the support report there.
    void saveReport();
    QPushButton* saveReportButton(const char* objectName);
    void showStep(const WindowState& state);
    void showProgressBar(const ProgressView& progress);
    // Each sets its control only when the text differs from the one last drawn.
    void showLine(QLineEdit* line, const std::string& text, const std::string& drawn);
    void showDetail(QLabel* detail, const std::string& text, const std::string& drawn);
    QWidget* focusControl(FocusTarget target) const;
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

    AppModel& relay_;
    LineObserver& line_;
    Seams seams_;
    std::function<std::string()> reportText_;
    WindowModel model_;
    WindowState drawn_;  // the picture last drawn, in English
    const Catalogue* language_ = nullptr;
    FixedTexts fixedTexts_;
    QtTexts qtTexts_;
    QTimer* silenceTimer_ = nullptr;
    QFont headingFont_;
    QFont boldHeadingFont_;

    FileCheck* fileCheck_ = nullptr;
    QLabel* headings_[kStepCount] = {};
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
    // "Save report...": beside each line below a status while it explains an
    // error, and in step 4.
    QPushButton* fileReport_ = nullptr;
    QPushButton* portReport_ = nullptr;
    QPushButton* uploadReport_ = nullptr;
    QPushButton* finishReport_ = nullptr;
};
