#include "desktop/report_file.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/window_texts.h"
#include "desktop/fixed_texts.h"
#include "desktop/window_parts.h"

ReportPathChooser nativeReportPathChooser() {
    return [](QWidget* parent, const QString& proposed, const Catalogue* language) {
        return QFileDialog::getSaveFileName(parent, shownText(language, kSaveReportTitle), proposed,
                                            shownText(language, kReportFilter));
    };
}

QString proposedReportPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(qText(kReportFileName));
}

bool writeReportFile(const QString& path, const std::string& text) {
    // Written aside and moved in place: a full disk leaves no half report.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const auto size = static_cast<qint64>(text.size());
    return file.write(text.data(), size) == size && file.commit();
}
