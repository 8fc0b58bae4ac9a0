// tellmo-cli drives [--json]: the destination list, one card per line as
// its root, a tab and its name, then the all-drives entry as "*"; or one
// JSON object per card.
#include "Commands.h"

#include "CliConsole.h"
#include "DestinationList.h"
#include "Drives.h"
#include "rPaths.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

QJsonValue sizeValue(std::int64_t ASize)
{
    return ASize >= 0 ? QJsonValue(qint64(ASize)) : QJsonValue();
}

// A card as a script sees it: where it is mounted, what it is called, the
// file system and device behind it and its space in bytes (null when the
// system cannot tell).
QJsonObject cardObject(const QString &ARoot, const QString &AName)
{
    QJsonObject card{{QStringLiteral("root"), ARoot}, {QStringLiteral("name"), AName}};
    const auto drive = platform::FindDrive(ToFilePath(ARoot));
    card.insert(QStringLiteral("fileSystem"), drive ? QString::fromStdString(drive->fileSystem) : QString());
    card.insert(QStringLiteral("device"), drive ? QString::fromStdString(drive->source) : QString());
    const platform::DriveSpace space = platform::GetDriveSpace(ToFileName(ARoot));
    card.insert(QStringLiteral("totalSize"), sizeValue(space.total > 0 ? space.total : -1));
    card.insert(QStringLiteral("freeSize"), sizeValue(space.available));
    return card;
}

} // namespace

int RunDrivesCommand(const QStringList &AArgs, QTextStream &AOut, QTextStream &AErr)
{
    const bool json = AArgs == QStringList{QStringLiteral("--json")};
    if (!AArgs.isEmpty() && !json) {
        AErr << UsageLine("drives [--json]");
        return CliUsage;
    }
    // The search only logs a failure (the window shows no drive then); a
    // command says why it found nothing.
    platform::ListDrives();
    const QStringList roots = FindAvailableRemovableDrives();
    const QStringList labels = CardLabels(roots);
    for (qsizetype i = 0; i < roots.size(); ++i) {
        if (json) {
            if (!roots.at(i).isEmpty())
                AOut << QString::fromUtf8(
                    QJsonDocument(cardObject(roots.at(i), labels.at(i))).toJson(QJsonDocument::Compact))
                     << '\n';
        } else if (roots.at(i).isEmpty()) {
            AOut << "*\n";
        } else {
            AOut << CliCell(roots.at(i)) << '\t' << CliCell(labels.at(i)) << '\n';
        }
    }
    return CliOk;
}
