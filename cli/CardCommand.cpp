// tellmo-cli card <what> ...: the commands about one card, each in a file of
// its own.
#include "Commands.h"

#include <QTextStream>

int RunCardCommand(const QStringList &AArgs, QTextStream &out, QTextStream &err)
{
    const QString what = AArgs.value(0);
    if (what == QLatin1String("test"))
        return RunCardTestCommand(AArgs.mid(1), out, err);
    err << UsageLine("card test ROOT [--json]");
    return CliUsage;
}
