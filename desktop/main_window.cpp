#include "desktop/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <utility>

#include "app/app_model.h"
#include "app/file_examination.h"
#include "app/front_end_texts.h"
#include "app/line_observer.h"
#include "app/status_codes.h"
#include "app/step_rules.h"
#include "desktop/about_dialog.h"
#include "desktop/window_texts.h"

namespace {

// Connect's speed modes.
constexpr uint32_t kSpeedMode9600 = 1;
constexpr uint32_t kSpeedMode115200 = 2;
// The engine's port number; the window's port opener opens the chosen path.
constexpr uint32_t kChosenPort = 1;

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QLineEdit* statusLine(const char* accessibleName) {
    auto* line = new QLineEdit;
    line->setReadOnly(true);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setAccessibleName(text(accessibleName));
    line->setObjectName(text(accessibleName));
    return line;
}

// The reason and the fix below a status line; hidden while there is none.
QLabel* detailLine(const char* objectName) {
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setObjectName(text(objectName));
    label->hide();
    return label;
}

QPushButton* button(const char* caption, const char* objectName) {
    auto* b = new QPushButton(text(caption));
    b->setObjectName(text(objectName));
    // Enter and Escape do not press buttons of the main window, as in the dialog.
    b->setAutoDefault(false);
    return b;
}

QFrame* rule() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Widgets side by side from the left; the last one takes the rest of the row
// when it is meant to grow (a status line, the progress bar).
QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QHBoxLayout;
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
    }
    const QWidget* last = *(widgets.end() - 1);
    if (last->sizePolicy().horizontalPolicy() != QSizePolicy::Expanding) {
        layout->addStretch(1);
    }
    return layout;
}

// A local file named by a drop, or an empty text.
QString droppedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) {
        return {};
    }
    const QUrl url = mime->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

FileChooser nativeFileChooser() {
    return [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), text(kFileFilter));
    };
}

MainWindow::MainWindow(iBootLoaderControl& engine, AppModel& model, LineObserver& line, Seams seams)
    : engine_(engine), model_(model), line_(line), seams_(std::move(seams)) {
    constexpr size_t kUsualBacklog = 256;
    userMessages_.reserve(kUsualBacklog);
    dispatching_.reserve(kUsualBacklog);
    setWindowTitle(text(kMainCaption));
    setAcceptDrops(true);
    buildControls();
    enableStep(kStepSelectFile);
}

void MainWindow::buildControls() {
    auto* grid = new QGridLayout(this);
    int r = 0;
    auto heading = [&](int step, const char* caption) {
        headings_[step] = new QLabel(text(caption));
        headings_[step]->setObjectName(QStringLiteral("heading%1").arg(step + 1));
        grid->addWidget(headings_[step], r++, 0, 1, 2);
    };
    auto labelled = [&](const char* label, QLayout* content) {
        auto* name = new QLabel(text(label));
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(name, r, 0);
        grid->addLayout(content, r++, 1);
        return name;
    };
    auto plain = [&](QLayout* content) { grid->addLayout(content, r++, 1); };
    auto wide = [&](QWidget* widget) { grid->addWidget(widget, r++, 0, 1, 2); };

    auto* about = button(kAboutButton, "about");
    connect(about, &QPushButton::clicked, this, [this] { AboutDialog(this).exec(); });
    heading(0, kHeadingStep1);
    grid->addWidget(about, 0, 1, Qt::AlignRight);
    openFile_ = button(kOpenFileButton, "openFile");
    connect(openFile_, &QPushButton::clicked, this, &MainWindow::selectFile);
    plain(row({openFile_}));
    fileStatus_ = statusLine("Step 1 status");
    labelled(kStatusLabel, row({fileStatus_}))->setBuddy(fileStatus_);
    fileDetail_ = detailLine("Step 1 detail");
    plain(row({fileDetail_}));
    wide(rule());

    heading(1, kHeadingStep2);
    portBox_ = new PortBox(seams_.listPorts);
    portBox_->setAccessibleName(QStringLiteral("Port"));
    portBox_->setObjectName(QStringLiteral("port"));
    connect_ = button(kConnectButton, "connect");
    disconnect_ = button(kDisconnectButton, "disconnect");
    connect(connect_, &QPushButton::clicked, this, &MainWindow::connectToDevice);
    connect(disconnect_, &QPushButton::clicked, this, [this] { engine_.disconnect(); });
    labelled(kPortLabel, row({portBox_, connect_, disconnect_}))->setBuddy(portBox_);
    fastSpeed_ = new QCheckBox(text(kFastSpeedBox));
    fastSpeed_->setObjectName(QStringLiteral("fastSpeed"));
    plain(row({fastSpeed_}));
    connectionStatus_ = statusLine("Step 2 status");
    labelled(kStatusLabel, row({connectionStatus_}))->setBuddy(connectionStatus_);
    portDetail_ = detailLine("Step 2 detail");
    plain(row({portDetail_}));
    wide(rule());

    heading(2, kHeadingStep3);
    startUpload_ = button(kStartUploadButton, "startUpload");
    connect(startUpload_, &QPushButton::clicked, this, &MainWindow::startUpload);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(QStringLiteral("Upload progress"));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setTextVisible(false);  // no percentage before there is an upload
    progress_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    plain(row({startUpload_, progress_}));
    uploadStatus_ = statusLine("Step 3 status");
    labelled(kStatusLabel, row({uploadStatus_}))->setBuddy(uploadStatus_);
    wide(rule());

    heading(3, kHeadingStep4);
    finishDisconnect_ = button(kDisconnectButton, "finishDisconnect");
    auto* exit = button(kExitButton, "exit");
    connect(finishDisconnect_, &QPushButton::clicked, this, [this] { engine_.disconnect(); });
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    plain(row({finishDisconnect_, exit}));

    // The status lines take what room the window has, and hold the longest
    // message whole.
    for (QLineEdit* line : {fileStatus_, connectionStatus_, uploadStatus_}) {
        line->setMinimumWidth(line->fontMetrics().averageCharWidth() * 56);
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(r, 1);

    headingFont_ = headings_[0]->font();
    boldHeadingFont_ = headingFont_;
    boldHeadingFont_.setBold(true);
    boldHeadingFont_.setPointSizeF(headingFont_.pointSizeF() * 1.25);
}

void MainWindow::enableStep(int index) {
    for (int step = 0; step < kStepCount; ++step) {
        headings_[step]->setFont(step == index ? boldHeadingFont_ : headingFont_);
    }
    // The controls that follow the step, by what they do; About, Exit and the
    // status lines are never touched.
    const std::pair<QWidget*, StepRole> controls[] = {
        {openFile_, StepRole::OpenFile},       {portBox_, StepRole::Port},
        {connect_, StepRole::Connect},         {disconnect_, StepRole::Disconnect},
        {fastSpeed_, StepRole::SpeedBox},      {startUpload_, StepRole::Upload},
        {finishDisconnect_, StepRole::Finish},
    };
    for (const auto& [control, role] : controls) {
        control->setEnabled(stepEnables(index, role));
    }
    // The keyboard goes on with the new step's first control, not with whatever
    // follows the button that was just disabled.
    QWidget* firstOfStep[4] = {openFile_, portBox_, startUpload_, finishDisconnect_};
    firstOfStep[index]->setFocus();
}

void MainWindow::selectFile() {
    const QString path = seams_.chooseFile(this);
    if (!path.isEmpty()) {
        acceptChosenFile(path);
    }
}

void MainWindow::acceptChosenFile(const QString& path) {
    const std::string utf8Path = path.toStdString();
    const FileExamination examination = examineUploadFile(utf8Path);
    const std::string refusal = refusalText(examination, utf8Path);
    if (!refusal.empty()) {
        fileStatus_->setText(QString::fromUtf16(fileRefusalStatus(examination)));
        showDetail(fileDetail_, refusal);
        return;
    }
    showDetail(fileDetail_, "");
    if (examination.summary.kind == kKindDataFile) {
        fileStatus_->setText(text(kDataFileValidatedText));
        dataFile_ = 1;
    } else {
        fileStatus_->setText(QString::fromStdString(
            firmwareText(examination.summary.productCode, examination.summary.version)));
        dataFile_ = 0;
    }
    enableStep(kStepConnect);
    engine_.setFile(reinterpret_cast<const WideChar*>(path.utf16()));
}

void MainWindow::connectToDevice() {
    showDetail(portDetail_, "");
    line_.setPortName(portBox_->chosenDevicePath());
    engine_.connect(kChosenPort, fastSpeed_->isChecked() ? kSpeedMode115200 : kSpeedMode9600,
                    dataFile_);
}

void MainWindow::startUpload() {
    uploadRunning_ = true;
    progress_->setRange(0, 1);
    progress_->setValue(0);
    engine_.startUpload();
}

void MainWindow::showStatus(QLineEdit* line, uint32_t status) {
    if (const WideChar* message = statusMessage(status)) {
        line->setText(QString::fromUtf16(message));
        line->setCursorPosition(0);
    }
}

void MainWindow::showDetail(QLabel* detail, const std::string& detailText) {
    detail->setText(QString::fromStdString(detailText));
    detail->setVisible(!detailText.empty());
}

void MainWindow::showFileStatus(uint32_t status) {
    showStatus(fileStatus_, status);
}

void MainWindow::showConnectionStatus(uint32_t status) {
    if (status > kHighestStatus) {
        return;
    }
    showStatus(connectionStatus_, status);
    // A connection status during an upload means the line is gone or closed.
    uploadRunning_ = false;
    if (status == kStatusCannotOpenPort) {
        showDetail(portDetail_, line_.openFailure().text);
    }
    moveToStep(stepAfterConnectionStatus(status));
}

void MainWindow::showBootInfo(uint32_t /*value*/, const BootInfo& info) {
    const BootInfoView view = viewOfBootInfo(info);
    showStatus(connectionStatus_, view.connectionStatus);
    if (view.notCompatible) {
        showStatus(uploadStatus_, kStatusFirmwareNotCompatible);
    }
    moveToStep(view.step);
}

void MainWindow::showUploadStatus(uint32_t status) {
    if (status > kHighestStatus) {
        return;
    }
    showStatus(uploadStatus_, status);
    uploadRunning_ = false;
    if (status == kStatusUploadFinished) {
        // The last count can come before the last record (a basic upload counts
        // its StepRecords): done is done.
        progress_->setValue(progress_->maximum());
    }
    moveToStep(stepAfterUploadStatus(status));
}

void MainWindow::moveToStep(int index) {
    if (index != kStepUnchanged) {
        enableStep(index);
    }
}

void MainWindow::showProgress(uint32_t done, uint32_t total) {
    uploadStatus_->setText(QString::fromStdString(progressText(done, total)));
    // The bar counts in the engine's own units; a total of 0 shows as complete.
    const int maximum = static_cast<int>(std::min<uint32_t>(total, 0x7FFFFFFF));
    progress_->setTextVisible(true);
    progress_->setRange(0, maximum == 0 ? 1 : maximum);
    progress_->setValue(maximum == 0 ? 1 : static_cast<int>(std::min(done, total)));
}

bool MainWindow::sendUserMessage(uint32_t code, uint32_t value) {
    // Called on the engine thread. The message waits here under this program's
    // lock and a queued call wakes the window's thread for it: the values never
    // travel inside an object that Qt hands between threads under locks of its own.
    {
        std::lock_guard<std::mutex> guard(userMessagesLock_);
        userMessages_.push_back({code, value});
    }
    return QMetaObject::invokeMethod(this, "dispatchUserMessages", Qt::QueuedConnection);
}

void MainWindow::dispatchUserMessages() {
    {
        std::lock_guard<std::mutex> guard(userMessagesLock_);
        dispatching_.swap(userMessages_);
    }
    for (const UserMessage& message : dispatching_) {
        model_.dispatchUserMessage(message.code, message.value);
    }
    dispatching_.clear();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // An interrupted firmware upload can leave a mount unusable: ask first.
    if (uploadRunning_) {
        const auto answer =
            QMessageBox::question(this, windowTitle(), text(kCloseDuringUpload),
                                  QMessageBox::Close | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Close) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (openFile_->isEnabled() && !droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(event->mimeData());
    if (openFile_->isEnabled() && !path.isEmpty()) {
        event->acceptProposedAction();
        acceptChosenFile(path);
    }
}
