// tellmo-cli erase ROOT: erases the books on the card, without asking.
#include "Commands.h"

#include "CardHousekeeping.h"
#include "CliConsole.h"

#include <QTextStream>

int RunEraseCommand(const QStringList &AArgs, QTextStream &out, QTextStream &err)
{
    Q_UNUSED(out);
    if (AArgs.size() != 1) {
        err << UsageLine("erase ROOT");
        return CliUsage;
    }
    TCliNotifier notifier(err);
    TCardHousekeeping(notifier).doEraseDestination(AArgs.front());
    return CliOk;
}
