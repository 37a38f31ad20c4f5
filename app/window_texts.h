#pragma once
// The fixed words of the four-step window: caption, headings, buttons, the check
// box and the about box, as the Windows dialog's templates give them. The desktop
// window and the web page show them; the dialog has its own in its templates, all
// but the two titles that carry the version (app/version_titles.h).
#include "app/maker_identity.h"
#include "app/version_titles.h"

inline constexpr char kWebHost[] = SOLVANE_WEB_HOST;
inline constexpr char kWebAddress[] = SOLVANE_WEB_ADDRESS;
inline constexpr char kMainCaption[] = SOLVANE_MAIN_CAPTION;

inline constexpr char kHeadingStep1[] = "Step 1: Select the file";
inline constexpr char kHeadingStep2[] = "Step 2: Connect to the device";
inline constexpr char kHeadingStep3[] = "Step 3:Upload the file to the device";
inline constexpr char kHeadingStep4[] = "Step 4: Upload finished";
inline constexpr char kStatusLabel[] = "Status:";
inline constexpr char kPortLabel[] = "Port:";
inline constexpr char kAboutButton[] = "About...";
inline constexpr char kOpenFileButton[] = "Open file...";
inline constexpr char kConnectButton[] = "Connect";
inline constexpr char kDisconnectButton[] = "Disconnect";
inline constexpr char kFastSpeedBox[] = "Connect at 115200 Baud (Check for Ostrel)";
inline constexpr char kStartUploadButton[] = "Press to start uploading";
inline constexpr char kExitButton[] = "Exit";
// The desktop file dialog's filter (Qt's form).
inline constexpr char kFileFilter[] =
    "Firmware image and astronomical data files (*.bin);;All files (*)";
// The support report: the button beside an error's explanation and in step 4,
// the desktop's save dialog, the file name proposed (the page's download too),
// and what the desktop says when the file could not be written (%1: where).
inline constexpr char kSaveReportButton[] = "Save report...";
inline constexpr char kSaveReportTitle[] = "Save support report";
inline constexpr char kReportFileName[] = "solvane-uploader-report.txt";
inline constexpr char kReportFilter[] = "Text files (*.txt);;All files (*)";
inline constexpr char kReportNotWritten[] = "The support report could not be written to %1.";
// How the desktop program names itself in its support report.
inline constexpr char kDesktopProgramName[] = "solvane-uploader";
inline constexpr char kCloseDuringUpload[] =
    "An upload is running. Closing now interrupts it and the device may need the upload "
    "again.";

inline constexpr char kAboutCaption[] = "Solvane Uploader";
inline constexpr char kAboutTitle[] = SOLVANE_ABOUT_TITLE;
inline constexpr char kAboutPurpose[] = "For uploading files onto Solvane products:";
inline constexpr const char* kAboutItems[] = {
    "- Orlan/Ostrel telescope controller firmware",
    "- Solvane Quenda firmware",
    "- Solvane Quenda astronomical database",
};
inline constexpr char kAboutCredit[] = "Made by Solvane for its telescope owners.";
