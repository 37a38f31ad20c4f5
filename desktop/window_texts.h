#pragma once
// The desktop window's own words beside the shared ones: the file dialog's filter
// and the line shown while a chosen file is checked (Qt's %1 placeholders).
#include "app/window_texts.h"

inline constexpr char kFileFilter[] =
    "Firmware image and astronomical data files (*.bin);;All files (*)";
// Below the step 1 status while a chosen file is read and checked; %1 the path.
inline constexpr char kCheckingFile[] = "Reading and checking %1 ...";
