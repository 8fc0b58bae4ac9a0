// tellmo-cli drives: the destination list, one root per line, the
// all-drives entry as "*".
#include "Commands.h"

#include "DestinationList.h"
#include "Drives.h"

#include <QTextStream>

int RunDrivesCommand(const QStringList &AArgs, QTextStream &out, QTextStream &err)
{
    if (!AArgs.isEmpty()) {
        err << "Usage: tellmo-cli drives\n";
        return 2;
    }
    // The search only logs a failure (the window shows no drive then); a
    // command says why it found nothing.
    platform::ListDrives();
    for (const QString &root : FindAvailableRemovableDrives())
        out << (root.isEmpty() ? QStringLiteral("*") : root) << '\n';
    return 0;
}
