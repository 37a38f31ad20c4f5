// solvane-uploader: the four-step uploader in a Qt window for Linux desktops.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <utility>

#include "desktop/desktop_session.h"
#include "desktop/start_language.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("solvane-uploader"));
    QApplication::setDesktopFileName(QStringLiteral("solvane-uploader"));
    // The installed icon, or the copy built into the program when run from the build.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("solvane-uploader"),
                                                 QIcon(QStringLiteral(":/solvane-uploader.svg"))));
    MainWindow::Seams seams{nativeFileChooser(), listSerialPorts};
    seams.language = startLanguage(QApplication::arguments());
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
