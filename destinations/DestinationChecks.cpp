/*
 * Finds the drive that holds a path and turns the platform layer's answer into Qt strings; the
 * removable test builds on the same lookup, so the two cannot disagree about a path.
 */
#include "DestinationChecks.h"

#include "rPaths.h"
#include "Drives.h"

#include <QFile>

std::optional<TDestinationDrive> DestinationDriveOf(const QString &APath)
{
    if (APath.isEmpty())
        return std::nullopt;
    const auto drive = platform::FindDrive(ToFilePath(APath));
    if (!drive)
        return std::nullopt;
    TDestinationDrive result;
    result.root = QString::fromStdString(drive->root);
    result.fileSystem = QString::fromStdString(drive->fileSystem);
    result.removable = drive->removable;
    // Drive letters name the same drive in either case.
    result.systemDrive = result.root.compare(QString::fromStdString(platform::SystemDriveRoot()), Qt::CaseInsensitive)
                         == 0;
    return result;
}

bool IsOnRemovableDrive(const QString &APath)
{
    const auto drive = DestinationDriveOf(APath);
    // A path for which no drive is found counts as not removable, so an empty path gives false.
    return drive && drive->removable;
}
