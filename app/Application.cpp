#include "Application.h"

#include "rLogger.h"

#include <QMessageBox>

#include <exception>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return false;
}

void TApplication::ShowError(const QString &AMessage)
{
    Logger()->Exception(QStringLiteral("%s"), {AMessage});
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), AMessage);
}
