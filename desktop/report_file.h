#pragma once
// The support report as a file the user saves: where the save dialog starts,
// the dialog itself (tests put their own in place), and the writing.
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "app/translation.h"

// Asks where to save the report, starting at proposed, over parent and in the
// window's language (null: English); empty when cancelled.
using ReportPathChooser =
    std::function<QString(QWidget* parent, const QString& proposed, const Catalogue* language)>;
ReportPathChooser nativeReportPathChooser();

// The report's usual name in the user's documents folder (the home folder
// where there is none).
QString proposedReportPath();

// Writes the whole text or leaves any file already there as it was.
bool writeReportFile(const QString& path, const std::string& text);
