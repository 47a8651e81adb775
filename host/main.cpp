#include <QApplication>

#include "app_main.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("voxaly-desktop-companion"));
    QApplication::setOrganizationName(QStringLiteral("Voxaly"));
    QApplication::setApplicationVersion(QStringLiteral(VOXALY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("voxaly-desktop-companion"));
    // Resident: the tray and the hot keys keep working with no window open.
    QApplication::setQuitOnLastWindowClosed(false);

    voxaly::AppMain appMain;
    if (const auto status = appMain.handleCommandLine(QApplication::arguments()))
        return *status;
    appMain.start();
    return QApplication::exec();
}
