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
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "app/app_model.h"
#include "app/file_examination.h"
#include "app/front_end_texts.h"
#include "app/line_observer.h"
#include "app/step_rules.h"
#include "desktop/about_dialog.h"
#include "desktop/file_refusal.h"
#include "desktop/window_accessibility.h"
#include "desktop/window_parts.h"
#include "desktop/window_texts.h"
#include "engine/device_types.h"
#include "engine/status_codes.h"

namespace {

// Connect's speed modes.
constexpr uint32_t kSpeedMode9600 = 1;
constexpr uint32_t kSpeedMode115200 = 2;
// The engine's port number; the window's port opener opens the chosen path.
constexpr uint32_t kChosenPort = 1;

// The one local file named by a drop, or an empty URL.
QUrl droppedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) {
        return {};
    }
    const QUrl url = mime->urls().front();
    return url.isLocalFile() ? url : QUrl();
}

}  // namespace

FileChooser nativeFileChooser() {
    return [](QWidget* parent) {
        return QFileDialog::getOpenFileUrl(parent, QString(), QUrl(), qText(kFileFilter));
    };
}

FileExaminer MainWindow::defaultExaminer() {
    return [](const std::u16string& path) { return examineUploadFile(path.c_str()); };
}

MainWindow::MainWindow(iBootLoaderControl& engine, AppModel& model, LineObserver& line, Seams seams)
    : engine_(engine),
      model_(model),
      line_(line),
      facts_(seams.lineFacts != nullptr ? *seams.lineFacts : line),
      seams_(std::move(seams)) {
    constexpr size_t kUsualBacklog = 256;
    userMessages_.reserve(kUsualBacklog);
    dispatching_.reserve(kUsualBacklog);
    installWindowAccessibility();
    setWindowTitle(qText(kMainCaption));
    setAcceptDrops(true);
    fileCheck_ = new FileCheck(seams_.examineFile, this);
    silence_ = SilenceWatch(static_cast<uint64_t>(seams_.quietLimit.count()));
    silenceTimer_ = new QTimer(this);
    silenceTimer_->setInterval(
        std::clamp(static_cast<int>(seams_.quietLimit.count()) / 10, 20, 1000));
    connect(silenceTimer_, &QTimer::timeout, this, &MainWindow::checkForSilence);
    connect(fileCheck_, &FileCheck::finished, this, &MainWindow::showExamination);
    buildControls();
    enableStep(kStepSelectFile);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    auto* grid = new QGridLayout(this);
    int r = 0;
    buildFileStep(grid, r);
    grid->addWidget(rule(), r++, 0, 1, 2);
    buildConnectStep(grid, r);
    grid->addWidget(rule(), r++, 0, 1, 2);
    buildUploadStep(grid, r);
    grid->addWidget(rule(), r++, 0, 1, 2);
    buildFinishStep(grid, r);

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

namespace {

QLabel* addHeading(QGridLayout* grid, int& r, int step, const char* caption) {
    auto* heading = new QLabel(qText(caption));
    heading->setObjectName(QStringLiteral("heading%1").arg(step + 1));
    grid->addWidget(heading, r++, 0, 1, 2);
    return heading;
}

// A row with its name on the left; the name's buddy takes the focus for it.
void addLabelled(QGridLayout* grid, int& r, const char* label, QLayout* content, QWidget* buddy) {
    auto* name = new QLabel(qText(label));
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    name->setBuddy(buddy);
    grid->addWidget(name, r, 0);
    grid->addLayout(content, r++, 1);
}

void addPlain(QGridLayout* grid, int& r, QLayout* content) {
    grid->addLayout(content, r++, 1);
}

}  // namespace

void MainWindow::buildFileStep(QGridLayout* grid, int& r) {
    auto* about = button(kAboutButton, "about");
    connect(about, &QPushButton::clicked, this, [this] { AboutDialog(this).exec(); });
    grid->addWidget(about, r, 1, Qt::AlignRight);
    headings_[0] = addHeading(grid, r, 0, kHeadingStep1);
    openFile_ = button(kOpenFileButton, "openFile");
    connect(openFile_, &QPushButton::clicked, this, &MainWindow::selectFile);
    addPlain(grid, r, row({openFile_}));
    fileStatus_ = statusLine("Step 1 status");
    addLabelled(grid, r, kStatusLabel, row({fileStatus_}), fileStatus_);
    fileDetail_ = detailLine("Step 1 detail");
    addPlain(grid, r, row({fileDetail_}));
}

void MainWindow::buildConnectStep(QGridLayout* grid, int& r) {
    headings_[1] = addHeading(grid, r, 1, kHeadingStep2);
    portBox_ = new PortBox(seams_.listPorts);
    portBox_->setObjectName(QStringLiteral("port"));
    connect_ = button(kConnectButton, "connect");
    disconnect_ = button(kDisconnectButton, "disconnect");
    connect(connect_, &QPushButton::clicked, this, &MainWindow::connectToDevice);
    connect(disconnect_, &QPushButton::clicked, this, [this] { engine_.disconnect(); });
    addLabelled(grid, r, kPortLabel, row({portBox_, connect_, disconnect_}), portBox_);
    fastSpeed_ = new QCheckBox(qText(kFastSpeedBox));
    fastSpeed_->setObjectName(QStringLiteral("fastSpeed"));
    addPlain(grid, r, row({fastSpeed_}));
    connectionStatus_ = statusLine("Step 2 status");
    addLabelled(grid, r, kStatusLabel, row({connectionStatus_}), connectionStatus_);
    portDetail_ = detailLine("Step 2 detail");
    addPlain(grid, r, row({portDetail_}));
}

void MainWindow::buildUploadStep(QGridLayout* grid, int& r) {
    headings_[2] = addHeading(grid, r, 2, kHeadingStep3);
    startUpload_ = button(kStartUploadButton, "startUpload");
    connect(startUpload_, &QPushButton::clicked, this, &MainWindow::startUpload);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(QStringLiteral("Upload progress"));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setTextVisible(false);  // no percentage before there is an upload
    progress_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addPlain(grid, r, row({startUpload_, progress_}));
    uploadStatus_ = statusLine("Step 3 status");
    addLabelled(grid, r, kStatusLabel, row({uploadStatus_}), uploadStatus_);
    uploadDetail_ = detailLine("Step 3 detail");
    addPlain(grid, r, row({uploadDetail_}));
}

void MainWindow::buildFinishStep(QGridLayout* grid, int& r) {
    headings_[3] = addHeading(grid, r, 3, kHeadingStep4);
    finishDisconnect_ = button(kDisconnectButton, "finishDisconnect");
    auto* exit = button(kExitButton, "exit");
    connect(finishDisconnect_, &QPushButton::clicked, this, [this] { engine_.disconnect(); });
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    addPlain(grid, r, row({finishDisconnect_, exit}));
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
    const QUrl url = seams_.chooseFile(this);
    if (!url.isEmpty()) {
        acceptChosenFile(url);
    }
}

void MainWindow::acceptChosenFile(const QUrl& url) {
    const LocalFile file = localFileOf(url);
    if (file.bytes.empty() || !fileCheck_->start(file.enginePath())) {
        return;
    }
    checkedFile_ = file;
    // Nothing else is chosen until this file is judged.
    openFile_->setEnabled(false);
    showDetail(fileDetail_, qText(kCheckingFile).arg(file.shown()));
}

void MainWindow::showExamination(const FileCheckResult& verdict) {
    const FileExamination& examination = verdict.examination;
    const QString refusal = fileRefusalDetail(examination, checkedFile_);
    if (!refusal.isEmpty()) {
        fileStatus_->setText(QString::fromUtf16(fileRefusalStatus(examination)));
        showDetail(fileDetail_, refusal);
        enableStep(kStepSelectFile);
        return;
    }
    showDetail(fileDetail_, QString());
    earlyStop_ = verdict.basicStop;
    if (examination.summary.kind == kKindDataFile) {
        fileStatus_->setText(qText(kDataFileValidatedText));
        dataFile_ = 1;
    } else {
        fileStatus_->setText(QString::fromStdString(
            firmwareText(examination.summary.productCode, examination.summary.version)));
        dataFile_ = 0;
    }
    enableStep(kStepConnect);
    engine_.setFile(checkedFile_.enginePath().c_str());
}

void MainWindow::connectToDevice() {
    showDetail(portDetail_, QString());
    line_.setPortName(portBox_->chosenDevicePath());
    engine_.connect(kChosenPort, fastSpeed_->isChecked() ? kSpeedMode115200 : kSpeedMode9600,
                    dataFile_);
}

void MainWindow::startUpload() {
    uploadRunning_ = true;
    showDetail(uploadDetail_, QString());
    portLost_ = false;
    silence_.start(clockMs(), facts_.exchange().repliesReceived);
    silenceTimer_->start();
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

void MainWindow::showDetail(QLabel* detail, const QString& detailText) {
    detail->setText(detailText);
    detail->setVisible(!detailText.isEmpty());
    growForContents();
}

void MainWindow::growForContents() {
    // A wrapped line needs more height the narrower it is; a top-level window
    // does not grow for it by itself, so the explanation would be cut off.
    layout()->activate();
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height()) {
        resize(width(), needed);
    }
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
    const bool lineWasLost = portLost_ || silence_.hinted();
    uploadRunning_ = false;
    endLineWatch();
    if (status == kStatusCannotOpenPort) {
        showDetail(portDetail_, QString::fromStdString(facts_.openFailure().text));
    } else if (status == kStatusConnecting) {
        // Before the first frame goes out: other programs on the line would
        // take the device's answers.
        showDetail(portDetail_, QString::fromStdString(facts_.sharedUse().text));
    }
    // After a lost line the user connects again.
    moveToStep(lineWasLost ? kStepConnect : stepAfterConnectionStatus(status));
}

void MainWindow::showBootInfo(uint32_t /*value*/, const BootInfo& info) {
    const BootInfoView view = viewOfBootInfo(info);
    basicUploadRan_ = (info.deviceId >> 16) == kDeviceTypeOrlan;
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
    if (silence_.hinted()) {
        showDetail(uploadDetail_, QString());
    }
    endLineWatch();
    if (status == kStatusUploadFinished) {
        // The last count can come before the last record (a basic upload counts
        // its StepRecords): done is done.
        progress_->setValue(progress_->maximum());
        showRecordsNotSent();
    }
    moveToStep(stepAfterUploadStatus(status));
}

void MainWindow::moveToStep(int index) {
    if (index != kStepUnchanged) {
        enableStep(index);
    }
}

void MainWindow::showProgress(uint32_t done, uint32_t total) {
    // A screen reader announces every text set, even the same one again: a
    // count that did not move is not set.
    const QString shown = QString::fromStdString(progressText(done, total));
    if (uploadStatus_->text() != shown) {
        uploadStatus_->setText(shown);
    }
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
        if (message.code == kUserMsgPortFailed) {
            onPortFailed();
        } else {
            model_.dispatchUserMessage(message.code, message.value);
        }
    }
    dispatching_.clear();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // An interrupted firmware upload can leave a mount unusable: ask first.
    if (uploadRunning_) {
        const auto answer =
            QMessageBox::question(this, windowTitle(), qText(kCloseDuringUpload),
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
    const QUrl path = droppedFile(event->mimeData());
    if (openFile_->isEnabled() && !path.isEmpty()) {
        event->acceptProposedAction();
        acceptChosenFile(path);
    }
}

void MainWindow::onPortFailed() {
    // Outside an upload the handshake's own time-outs tell what happened.
    if (!uploadRunning_ || portLost_) {
        return;
    }
    portLost_ = true;
    silenceTimer_->stop();
    const std::string port = facts_.exchange().port;
    showDetail(uploadDetail_, QString::fromStdString(portWentAwayText(port)));
    disconnect_->setEnabled(true);
    disconnect_->setFocus();
}

void MainWindow::checkForSilence() {
    if (!uploadRunning_ || portLost_) {
        return;
    }
    const ExchangeFacts facts = facts_.exchange();
    const uint64_t now = clockMs();
    switch (silence_.check(now, facts.repliesReceived)) {
        case SilenceWatch::Change::TakeHintBack:
            // The device answers again: the upload goes on as before.
            showDetail(uploadDetail_, QString());
            disconnect_->setEnabled(false);
            break;
        case SilenceWatch::Change::ShowHint:
            showDetail(uploadDetail_, QString::fromStdString(silentDeviceHint(
                                          silence_.quietSeconds(now), facts.lastSent.data(),
                                          facts.lastSent.size(), facts.baud)));
            disconnect_->setEnabled(true);
            break;
        case SilenceWatch::Change::None:
            break;
    }
}

uint64_t MainWindow::clockMs() const {
    const auto sinceStart = seams_.now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

void MainWindow::endLineWatch() {
    silenceTimer_->stop();
    silence_.stop();
    portLost_ = false;
}

void MainWindow::showRecordsNotSent() {
    // Only the basic upload (the Orlan controller's) stops at a record; which
    // upload ran is known from the device that answered.
    if (dataFile_ != 0 || !earlyStop_.stopsEarly || !basicUploadRan_) {
        return;
    }
    showDetail(uploadDetail_, QString::fromStdString(recordsNotSentText(
                                  earlyStop_.stopIndex, earlyStop_.stopType, earlyStop_.notSent)));
}
