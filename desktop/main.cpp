// solvane-uploader: the four-step uploader in a Qt window for Linux desktops.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "desktop/desktop_session.h"
#include "desktop/start_options.h"
#include "util/version.h"

int main(int argc, char** argv) {
    const StartOptions options =
        readStartOptions(std::vector<std::string>(argv, argv + argc), std::getenv);
    if (options.help) {
        std::fputs(startUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("solvane-uploader " SOLVANE_VERSION_TEXT);
        return 0;
    }
    std::fputs(options.warning.c_str(), stderr);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("solvane-uploader"));
    QApplication::setDesktopFileName(QStringLiteral("solvane-uploader"));
    // The installed icon, or the copy built into the program when run from the build.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("solvane-uploader"),
                                                 QIcon(QStringLiteral(":/solvane-uploader.svg"))));
    MainWindow::Seams seams{nativeFileChooser(), listSerialPorts};
    seams.language = options.language;
    DesktopSession session(std::move(seams));
    if (!session.engineReady()) {
        // Without its command channel the engine would take no command at all.
        QMessageBox::critical(nullptr, QStringLiteral("Solvane Uploader"),
                              QStringLiteral("The engine's command channel could not be created."));
        return 1;
    }
    session.window().show();
    application.exec();
    session.shutDown();
    return 0;
}
