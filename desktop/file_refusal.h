#pragma once
// Why a chosen file is refused, for the line below the step 1 status: the path
// and what is wrong with the file. The status line already says that it is
// refused, so this does not say it again.
#include <QString>

#include "app/file_examination.h"
#include "desktop/local_file.h"

// Empty when the examination found the file uploadable.
QString fileRefusalDetail(const FileExamination& examination, const LocalFile& file);
