// tellmo-cli eject ROOT: ejects the card; on failure the notification's
// text and the reason go to standard error.
#include "Commands.h"

#include "CardHousekeeping.h"
#include "CliConsole.h"

#include <QTextStream>

int RunEjectCommand(const QStringList &AArgs, QTextStream &out, QTextStream &err)
{
    Q_UNUSED(out);
    if (AArgs.size() != 1) {
        err << UsageLine("eject ROOT");
        return CliUsage;
    }
    TCliNotifier notifier(err);
    QString reason;
    if (TCardHousekeeping(notifier).doEjectDrive(AArgs.front(), &reason))
        return CliOk;
    err << reason << '\n';
    return CliFailed;
}
