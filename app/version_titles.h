#pragma once
// The program's name with its version, as the windows show it: the main caption
// ("Solvane Uploader <major>.<minor>. (www.solvane.example)") and the about box's
// title ("Solvane Uploader v. <major>.<minor>."). Made from the project's version;
// plain macros, so that the Windows dialog's resource script uses the same words.
#include "app/maker_identity.h"
#include "util/version.h"

#define SOLVANE_PROGRAM_TITLE "Solvane Uploader " SOLVANE_VERSION_MAJOR_MINOR "."
#define SOLVANE_MAIN_CAPTION SOLVANE_PROGRAM_TITLE " (" SOLVANE_WEB_HOST ")"
#define SOLVANE_ABOUT_TITLE "Solvane Uploader v. " SOLVANE_VERSION_MAJOR_MINOR "."
