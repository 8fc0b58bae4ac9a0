/*
 * Catches exceptions that leave an event handler, logs them and shows their text, and holds the
 * program's identity settings.
 */
#include "Application.h"

#include "AppConstants.h"
#include "ShellResources.h"
#include "rLogger.h"

#include <QMessageBox>

#include <exception>

TApplication::TApplication(int &AArgc, char **AArgv)
    : QApplication(AArgc, AArgv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}

void TApplication::ShowError(const QString &AMessage)
{
    // Logged first, since the box blocks until closed; the text is an argument, not the format.
    Logger()->Exception(QStringLiteral("%s"), {AMessage});
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), AMessage);
}

void TApplication::SetupIdentity(const QString &AVersion)
{
    setApplicationName(APP_TITLE);
    setOrganizationName(APP_COMPANY);
    setApplicationVersion(AVersion);
    setDesktopFileName(APP_DESKTOP_NAME);
    setWindowIcon(ApplicationIcon());
}
