#pragma once
// The fixed words of the four-step window: caption, headings, buttons, the check
// box and the about box, as the Windows dialog's templates give them. The desktop
// window and the web page show them; the dialog has its own in its templates, all
// but the two titles that carry the version (app/version_titles.h).
#include "app/maker_identity.h"
#include "app/version_titles.h"
#include "util/translatable.h"

inline constexpr char kWebHost[] = SOLVANE_WEB_HOST;
inline constexpr char kWebAddress[] = SOLVANE_WEB_ADDRESS;
inline constexpr char kMainCaption[] = SOLVANE_MAIN_CAPTION;

inline constexpr char kHeadingStep1[] = N_("Step 1: Select the file");
inline constexpr char kHeadingStep2[] = N_("Step 2: Connect to the device");
inline constexpr char kHeadingStep3[] = N_("Step 3:Upload the file to the device");
inline constexpr char kHeadingStep4[] = N_("Step 4: Upload finished");
inline constexpr char kStatusLabel[] = N_("Status:");
inline constexpr char kPortLabel[] = N_("Port:");
inline constexpr char kAboutButton[] = N_("About...");
inline constexpr char kOpenFileButton[] = N_("Open file...");
inline constexpr char kConnectButton[] = N_("Connect");
inline constexpr char kDisconnectButton[] = N_("Disconnect");
inline constexpr char kFastSpeedBox[] = N_("Connect at 115200 Baud (Check for Ostrel)");
inline constexpr char kStartUploadButton[] = N_("Press to start uploading");
inline constexpr char kExitButton[] = N_("Exit");
// Where the desktop's About box and the page choose the language.
inline constexpr char kLanguageLabel[] = N_("Language");
// The desktop file dialog's filter (Qt's form).
inline constexpr char kFileFilter[] =
    N_("Firmware image and astronomical data files (*.bin);;All files (*)");
// The support report: the button beside an error's explanation and in step 4,
// the desktop's save dialog, the file name proposed (the page's download too),
// and what the desktop says when the file could not be written (%1: where).
inline constexpr char kSaveReportButton[] = N_("Save report...");
inline constexpr char kSaveReportTitle[] = N_("Save support report");
inline constexpr char kReportFileName[] = "solvane-uploader-report.txt";
inline constexpr char kReportFilter[] = N_("Text files (*.txt);;All files (*)");
inline constexpr char kReportNotWritten[] =
    N_("The support report could not be written to %1.");
// How the desktop program names itself in its support report.
inline constexpr char kDesktopProgramName[] = "solvane-uploader";
inline constexpr char kCloseDuringUpload[] =
    N_("An upload is running. Closing now interrupts it and the device may need the upload "
       "again.");
// The close question's buttons: Qt names them in English whatever the window's language.
inline constexpr char kCloseAnswer[] = N_("Close");
inline constexpr char kCancelAnswer[] = N_("Cancel");

inline constexpr char kAboutCaption[] = N_("Solvane Uploader");
inline constexpr char kAboutTitle[] = SOLVANE_ABOUT_TITLE;
inline constexpr char kAboutPurpose[] = N_("For uploading files onto Solvane products:");
inline constexpr const char* kAboutItems[] = {
    N_("- Orlan/Ostrel telescope controller firmware"),
    N_("- Solvane Quenda firmware"),
    N_("- Solvane Quenda astronomical database"),
};
inline constexpr char kAboutCredit[] = N_("Made by Solvane for its telescope owners.");
