// tellmo-cli erase ROOT: erases the books on the card, without asking.
#include "Commands.h"

#include "CardHousekeeping.h"
#include "CliConsole.h"

#include <QTextStream>

int RunEraseCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr)
{
    Q_UNUSED(AOut);
    if (AArgs.size() != 1) {
        AErr << UsageLine("erase ROOT");
        return CliUsage;
    }
    TCliNotifier notifier(AErr);
    TCardHousekeeping(notifier).doEraseDestination(AArgs.front());
    return CliOk;
}
