// tellmo-cli drives: the destination list, one card per line as its root, a
// tab and its name, then the all-drives entry as "*".
#include "Commands.h"

#include "CliConsole.h"
#include "DestinationList.h"
#include "Drives.h"

#include <QTextStream>

int RunDrivesCommand(const QStringList &AArgs, QTextStream &out, QTextStream &err)
{
    if (!AArgs.isEmpty()) {
        err << "Usage: tellmo-cli drives\n"
               "Prints each card as its root, a tab and its name (the volume label, or the\n"
               "mount folder's name), then \"*\" for all cards when there are two or more.\n";
        return 2;
    }
    // The search only logs a failure (the window shows no drive then); a
    // command says why it found nothing.
    platform::ListDrives();
    const QStringList roots = FindAvailableRemovableDrives();
    const QStringList labels = CardLabels(roots);
    for (qsizetype i = 0; i < roots.size(); ++i) {
        if (roots.at(i).isEmpty())
            out << "*\n";
        else
            out << CliCell(roots.at(i)) << '\t' << CliCell(labels.at(i)) << '\n';
    }
    return 0;
}
