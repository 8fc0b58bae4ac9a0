// tellmo-cli eject ROOT: ejects the card; on failure the notification's
// text and the reason go to standard error.
#include "Commands.h"

#include "CardHousekeeping.h"
#include "CliConsole.h"

#include <QTextStream>

int RunEjectCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr)
{
    Q_UNUSED(AOut);
    if (AArgs.size() != 1) {
        AErr << UsageLine("eject ROOT");
        return CliUsage;
    }
    TCliNotifier notifier(AErr);
    QString reason;
    if (TCardHousekeeping(notifier).doEjectDrive(AArgs.front(), &reason))
        return CliOk;
    AErr << reason << '\n';
    return CliFailed;
}
