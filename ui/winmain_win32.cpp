// Entry point of SolvaneUploader.exe. The tool takes no options: the command
// line and the show command are not used.
#include <windows.h>

#include "ui/application.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*showCommand*/) {
    return runApplication(instance, initCommonControls);
}
