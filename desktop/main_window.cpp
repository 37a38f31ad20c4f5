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
#include "app/line_observer.h"
#include "app/window_texts.h"
#include "desktop/about_dialog.h"
#include "desktop/window_accessibility.h"
#include "desktop/window_parts.h"
#include "engine/status_codes.h"
#include "util/utf.h"

namespace {

// The one local file named by a drop, or an empty URL.
QUrl droppedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) {
        return {};
    }
    const QUrl url = mime->urls().front();
    return url.isLocalFile() ? url : QUrl();
}

}  // namespace

const Catalogue* languageOf(const QWidget* parent) {
    const auto* window = qobject_cast<const MainWindow*>(parent);
    return window != nullptr ? window->language() : nullptr;
}

FileChooser nativeFileChooser() {
    return [](QWidget* parent) {
        return QFileDialog::getOpenFileUrl(parent, QString(), QUrl(),
                                           shownText(languageOf(parent), kFileFilter));
    };
}

FileExaminer MainWindow::defaultExaminer() {
    return [](const std::u16string& path) { return examineUploadFile(path.c_str()); };
}

MainWindow::MainWindow(iBootLoaderControl& engine, AppModel& relay, LineObserver& line, Seams seams)
    : relay_(relay),
      line_(line),
      seams_(std::move(seams)),
      model_(engine, seams_.lineFacts != nullptr ? *seams_.lineFacts : line, *this,
             static_cast<uint64_t>(seams_.quietLimit.count())) {
    constexpr size_t kUsualBacklog = 256;
    userMessages_.reserve(kUsualBacklog);
    dispatching_.reserve(kUsualBacklog);
    installWindowAccessibility();
    setWindowTitle(qText(kMainCaption));
    setAcceptDrops(true);
    fileCheck_ = new FileCheck(seams_.examineFile, this);
    silenceTimer_ = new QTimer(this);
    silenceTimer_->setInterval(
        std::clamp(static_cast<int>(seams_.quietLimit.count()) / 10, 20, 1000));
    connect(silenceTimer_, &QTimer::timeout, this, &MainWindow::checkForSilence);
    connect(fileCheck_, &FileCheck::finished, this,
            [this](const CheckedFile& verdict) { model_.fileChecked(verdict); });
    buildControls();
    fixedTexts_.remember(this);
    // The first picture, drawn in the language the window starts in.
    setLanguage(seams_.language);
}

void MainWindow::fitStatusLines() {
    // The status lines take what room the window has, and hold the longest
    // status message of the language whole (with the frame and inner margins).
    for (QLineEdit* line : {fileStatus_, connectionStatus_, uploadStatus_}) {
        const QFontMetrics metrics = line->fontMetrics();
        int widest = metrics.averageCharWidth() * 56;
        for (uint32_t status = 0; status <= kHighestStatus; ++status) {
            const QString shown = shownText(language_, toUtf8(statusMessage(status)));
            widest = std::max(widest, metrics.horizontalAdvance(shown) + 16);
        }
        line->setMinimumWidth(widest);
    }
}

void MainWindow::setLanguage(const Catalogue* language) {
    language_ = language;
    qtTexts_.show(language_);
    fixedTexts_.show(language_);
    portBox_->setLanguage(language_);
    fitStatusLines();
    // Every line drawn again, in the new words; the keyboard stays where it is.
    WindowState blank;
    blank.focusMoves = drawn_.focusMoves;
    drawn_ = blank;
    show(model_.state());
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
    connect(about, &QPushButton::clicked, this, [this] {
        AboutDialog(
            language_, [this](const Catalogue* chosen) { setLanguage(chosen); }, this)
            .exec();
    });
    grid->addWidget(about, r, 1, Qt::AlignRight);
    headings_[0] = addHeading(grid, r, 0, kHeadingStep1);
    openFile_ = button(kOpenFileButton, "openFile");
    connect(openFile_, &QPushButton::clicked, this, &MainWindow::selectFile);
    addPlain(grid, r, row({openFile_}));
    fileStatus_ = statusLine("Step 1 status");
    addLabelled(grid, r, kStatusLabel, row({fileStatus_}), fileStatus_);
    fileDetail_ = detailLine("Step 1 detail");
    fileReport_ = saveReportButton("fileReport");
    addPlain(grid, r, detailRow(fileDetail_, fileReport_));
}

void MainWindow::buildConnectStep(QGridLayout* grid, int& r) {
    headings_[1] = addHeading(grid, r, 1, kHeadingStep2);
    portBox_ = new PortBox(seams_.listPorts);
    portBox_->setObjectName(QStringLiteral("port"));
    connect_ = button(kConnectButton, "connect");
    disconnect_ = button(kDisconnectButton, "disconnect");
    connect(connect_, &QPushButton::clicked, this, &MainWindow::connectToDevice);
    connect(disconnect_, &QPushButton::clicked, this, [this] { model_.disconnect(); });
    addLabelled(grid, r, kPortLabel, row({portBox_, connect_, disconnect_}), portBox_);
    fastSpeed_ = new QCheckBox(qText(kFastSpeedBox));
    fastSpeed_->setObjectName(QStringLiteral("fastSpeed"));
    addPlain(grid, r, row({fastSpeed_}));
    connectionStatus_ = statusLine("Step 2 status");
    addLabelled(grid, r, kStatusLabel, row({connectionStatus_}), connectionStatus_);
    portDetail_ = detailLine("Step 2 detail");
    portReport_ = saveReportButton("portReport");
    addPlain(grid, r, detailRow(portDetail_, portReport_));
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
    uploadReport_ = saveReportButton("uploadReport");
    addPlain(grid, r, detailRow(uploadDetail_, uploadReport_));
}

void MainWindow::buildFinishStep(QGridLayout* grid, int& r) {
    headings_[3] = addHeading(grid, r, 3, kHeadingStep4);
    finishDisconnect_ = button(kDisconnectButton, "finishDisconnect");
    auto* exit = button(kExitButton, "exit");
    connect(finishDisconnect_, &QPushButton::clicked, this, [this] { model_.finish(); });
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    finishReport_ = saveReportButton("finishReport");
    addPlain(grid, r, row({finishDisconnect_, finishReport_, exit}));
}

QPushButton* MainWindow::saveReportButton(const char* objectName) {
    auto* save = button(kSaveReportButton, objectName);
    save->setAccessibleName(qText(kSaveReportButton));
    connect(save, &QPushButton::clicked, this, &MainWindow::saveReport);
    return save;
}

void MainWindow::show(const WindowState& state) {
    // Only what changed since the last picture is set: a screen reader announces
    // every text set, even the same one again, and a count that did not move
    // costs nothing.
    showStep(state);
    showLine(fileStatus_, state.fileStatus, drawn_.fileStatus);
    showLine(connectionStatus_, state.connectionStatus, drawn_.connectionStatus);
    showLine(uploadStatus_, state.uploadStatus, drawn_.uploadStatus);
    showDetail(fileDetail_, state.fileDetail, drawn_.fileDetail);
    showDetail(portDetail_, state.portDetail, drawn_.portDetail);
    showDetail(uploadDetail_, state.uploadDetail, drawn_.uploadDetail);
    showProgressBar(state.progress);
    if (state.uploadRunning != silenceTimer_->isActive()) {
        if (state.uploadRunning) {
            silenceTimer_->start();
        } else {
            silenceTimer_->stop();
        }
    }
    if (state.focusMoves != drawn_.focusMoves) {
        focusControl(state.focus)->setFocus();
    }
    // Assigned into the strings' kept capacity: a long upload does not allocate here.
    drawn_ = state;
}

void MainWindow::showStep(const WindowState& state) {
    for (size_t i = 0; i < kStepCount; ++i) {
        headings_[i]->setFont(kSteps[i] == state.step ? boldHeadingFont_ : headingFont_);
    }
    // The controls that follow the step; About, Exit and the status lines are
    // never touched. Step 4's "Save report..." goes with step 4's Disconnect.
    const EnabledControls& on = state.enabled;
    const std::pair<QWidget*, bool> controls[] = {
        {openFile_, on.openFile},       {portBox_, on.port},        {connect_, on.connect},
        {disconnect_, on.disconnect},   {fastSpeed_, on.speed},     {startUpload_, on.upload},
        {finishDisconnect_, on.finish}, {finishReport_, on.finish},
    };
    for (const auto& [control, enabled] : controls) {
        control->setEnabled(enabled);
    }
    const ErrorDetails& errors = state.errorDetails;
    const std::pair<QPushButton*, bool> besideErrors[] = {
        {fileReport_, errors.file}, {portReport_, errors.port}, {uploadReport_, errors.upload}};
    for (const auto& [save, shown] : besideErrors) {
        save->setVisible(shown);
    }
}

QWidget* MainWindow::focusControl(FocusTarget target) const {
    switch (target) {
        case FocusTarget::OpenFile:
            return openFile_;
        case FocusTarget::Port:
            return portBox_;
        case FocusTarget::Connect:
            return connect_;
        case FocusTarget::Upload:
            return startUpload_;
        case FocusTarget::Finish:
            return finishDisconnect_;
        case FocusTarget::Disconnect:
            break;
    }
    return disconnect_;
}

void MainWindow::selectFile() {
    const QUrl url = seams_.chooseFile(this);
    if (!url.isEmpty()) {
        acceptChosenFile(url);
    }
}

void MainWindow::acceptChosenFile(const QUrl& url) {
    const LocalFile file = localFileOf(url);
    const std::string shown = file.shown().toStdString();
    if (file.bytes.empty() || !fileCheck_->start({shown, file.enginePath(), file.bytes})) {
        return;
    }
    model_.fileCheckStarted(shown);
}

void MainWindow::connectToDevice() {
    const std::string path = portBox_->chosenDevicePath();
    line_.setPortName(path);
    model_.portChosen(path);
    model_.connect(fastSpeed_->isChecked());
}

void MainWindow::startUpload() {
    // The silence is counted from the press.
    model_.upload(clockMs());
}

void MainWindow::saveReport() {
    const QString path = seams_.chooseReportPath(this, proposedReportPath(), language_);
    if (path.isEmpty()) {
        return;
    }
    const std::string text = reportText_ ? reportText_() : std::string();
    if (!writeReportFile(path, text)) {
        QMessageBox::warning(this, windowTitle(),
                             shownText(language_, kReportNotWritten).arg(path));
    }
}

void MainWindow::showLine(QLineEdit* line, const std::string& text, const std::string& drawn) {
    if (text != drawn) {
        line->setText(shownText(language_, text));
        line->setCursorPosition(0);
    }
}

void MainWindow::showDetail(QLabel* detail, const std::string& text, const std::string& drawn) {
    if (text == drawn) {
        return;
    }
    detail->setText(shownText(language_, text));
    detail->setVisible(!text.empty());
    growForContents();
}

void MainWindow::showProgressBar(const ProgressView& progress) {
    // No percentage before there is an upload.
    progress_->setTextVisible(progress.shown);
    const auto clamped = [](uint32_t value) {
        return static_cast<int>(std::min<uint32_t>(value, 0x7FFFFFFF));
    };
    progress_->setRange(0, clamped(progress.barMaximum()));
    progress_->setValue(clamped(progress.barValue()));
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
        // The line observer's notices are the model's; the rest are the relay's.
        if (!model_.takeLineNotice(message.code)) {
            relay_.dispatchUserMessage(message.code, message.value);
        }
    }
    dispatching_.clear();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (model_.closeAsksFirst()) {
        QMessageBox question(QMessageBox::Question, windowTitle(),
                             shownText(language_, kCloseDuringUpload),
                             QMessageBox::Close | QMessageBox::Cancel, this);
        question.setDefaultButton(QMessageBox::Cancel);
        question.button(QMessageBox::Close)->setText(shownText(language_, kCloseAnswer));
        question.button(QMessageBox::Cancel)->setText(shownText(language_, kCancelAnswer));
        if (question.exec() != QMessageBox::Close) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (model_.state().enabled.openFile && !droppedFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QUrl path = droppedFile(event->mimeData());
    if (model_.state().enabled.openFile && !path.isEmpty()) {
        event->acceptProposedAction();
        acceptChosenFile(path);
    }
}

void MainWindow::checkForSilence() {
    model_.tick(clockMs());
}

uint64_t MainWindow::clockMs() const {
    const auto sinceStart = seams_.now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}
