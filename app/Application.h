// The application object. An error that escapes a command or a timer
// handler reaches the standard error report: a message box with the
// error's text; the program goes on.
#pragma once

#include <QApplication>

class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &AArgc, char **AArgv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The standard error report.
    static void ShowError(const QString &AMessage);

    // The program's name (also its application title), maker, version,
    // desktop entry and icon. The name is not made the display name: the
    // desktop's window titles would then carry it a second time.
    static void SetupIdentity(const QString &AVersion);
};
