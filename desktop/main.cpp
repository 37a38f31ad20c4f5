// solvane-uploader: the four-step uploader in a Qt window for Linux desktops.
#include <QApplication>
#include <QIcon>

#include "desktop/desktop_session.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("solvane-uploader"));
    QApplication::setDesktopFileName(QStringLiteral("solvane-uploader"));
    // The installed icon, or the copy built into the program when run from the build.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("solvane-uploader"),
                                                 QIcon(QStringLiteral(":/solvane-uploader.svg"))));
    DesktopSession session({nativeFileChooser(), listSerialPorts});
    session.window().show();
    application.exec();
    session.shutDown();
    return 0;
}
