// Entry point of the desktop program: logging first, then the application,
// the main window and the message loop.
#include "AppLogging.h"
#include "Application.h"
#include "MainForm.h"

#include <QLocale>
#include <QScreen>

#include <exception>

int main(int argc, char *argv[])
{
    SetupLogging();
    TApplication app(argc, argv);
    TApplication::setApplicationName(APP_TITLE);
    TApplication::setApplicationDisplayName(APP_TITLE);
    TApplication::setOrganizationName(APP_COMPANY);
    TApplication::setApplicationVersion(QStringLiteral(TELLMO_VERSION_TEXT));
    QLocale::setDefault(QLocale::system());
    try {
        TMainForm form;
        form.AfterConstruction();
        if (const QScreen *screen = form.screen()) {
            const QRect area = screen->availableGeometry();
            form.move(area.center() - form.rect().center());
        }
        form.show();
        return TApplication::exec();
    } catch (const std::exception &e) {
        TApplication::ShowError(QString::fromUtf8(e.what()));
        return 1;
    }
}
