// Ejecting a card through UDisks2. The card's mount is matched to the
// service's block device by device number, never by guessing from paths.
#include "Devices.h"

#include "Drives.h"
#include "UDisks2Client.h"

#include <sys/sysmacros.h>

#include <filesystem>

namespace platform {
namespace {

std::string normalRoot(const std::string &root)
{
    std::string normal = std::filesystem::path(root).lexically_normal().string();
    if (normal.empty() || normal.back() != '/')
        normal.push_back('/');
    return normal;
}

std::optional<DriveInfo> mountedDrive(const std::string &root)
{
    const std::string wanted = normalRoot(root);
    for (auto &drive : ListDrives()) {
        if (drive.root == wanted)
            return std::move(drive);
    }
    return std::nullopt;
}

} // namespace

void EjectDrive(const std::string &root)
{
    const auto drive = mountedDrive(root);
    if (!drive)
        throw DriveNotFoundError(root + " is not a mounted file system");
    const std::uint64_t number = makedev(drive->major, drive->minor);
    const std::string numberText = std::to_string(drive->major) + ":" + std::to_string(drive->minor);

    const detail::UDisks2Client udisks;
    const detail::UDisks2Snapshot objects = udisks.snapshot();
    const detail::UDisks2Block *block = objects.blockByDeviceNumber(number);
    if (block == nullptr)
        throw DriveNotFoundError("the disk service knows no device " + numberText + " for " + root);
    if (!block->hasFilesystem)
        throw EjectError("the disk service holds no file system on device " + numberText + " for " + root);

    if (const auto error = udisks.unmount(block->path))
        throw EjectError(error->toStdString());
    if (block->drive == QLatin1String("/"))
        return;

    // The other file systems of the same card go too: ejecting the medium
    // under a mounted file system would lose what it has not yet written.
    for (const auto &sibling : objects.blocks) {
        if (&sibling == block || sibling.drive != block->drive || !sibling.hasFilesystem
            || sibling.mountPoints.isEmpty())
            continue;
        if (const auto error = udisks.unmount(sibling.path))
            throw EjectError(error->toStdString());
    }

    const detail::UDisks2Drive *driveObject = objects.drive(block->drive);
    if (driveObject == nullptr)
        return;
    QStringList reasons;
    if (driveObject->ejectable) {
        const auto error = udisks.eject(driveObject->path);
        if (!error)
            return;
        reasons << *error;
    }
    if (driveObject->canPowerOff) {
        const auto error = udisks.powerOff(driveObject->path);
        if (!error)
            return;
        reasons << *error;
    }
    // A drive that can neither eject nor power off (a built-in SD reader) is
    // ready to be pulled once its file systems are unmounted.
    if (!reasons.isEmpty())
        throw EjectError(reasons.join(QStringLiteral("; ")).toStdString());
}

} // namespace platform
