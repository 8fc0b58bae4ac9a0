#include "QuietLocaleSwitch.h"

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;

void dropLocaleSwitch(QtMsgType AType, const QMessageLogContext &AContext, const QString &AMessage)
{
    // Only the switch that succeeded: when Qt found no UTF-8 locale at all,
    // the user hears about it.
    if (AType == QtWarningMsg && AMessage.startsWith(QLatin1String("Detected locale \""))
        && AMessage.contains(QLatin1String("has switched to")))
        return;
    if (previousHandler)
        previousHandler(AType, AContext, AMessage);
}

} // namespace

TQuietLocaleSwitch::TQuietLocaleSwitch()
{
    previousHandler = qInstallMessageHandler(dropLocaleSwitch);
}

TQuietLocaleSwitch::~TQuietLocaleSwitch()
{
    End();
}

void TQuietLocaleSwitch::End()
{
    if (!FActive)
        return;
    FActive = false;
    qInstallMessageHandler(previousHandler);
}
