/*
 * Lists the mounted file systems that paths can reach and marks the removable ones, joining the
 * mount table with sysfs, swap and label data. ListDrives builds the list afresh on each call, and
 * FindDrive picks from it the file system that holds a path. Roots end in '/', so that a prefix
 * test matches whole folder names.
 */
#include "Drives.h"

#include "DriveLabels.h"
#include "MountTable.h"
#include "SwapTable.h"
#include "SysfsDisks.h"
#include "SystemDisks.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <map>

namespace platform {
namespace {

std::string rootOf(const std::string &mountPoint)
{
    return mountPoint == "/" ? mountPoint : mountPoint + "/";
}

} // namespace

std::vector<DriveInfo> ListDrives()
{
    const auto table = detail::ReadMountTable();
    // Later lines of the table were mounted later: on a shared mount point
    // the last one hides the others.
    std::map<std::string, detail::MountEntry> visible;
    for (const auto &entry : table)
        visible.insert_or_assign(entry.mountPoint, entry);
    // Works from the whole table, not from the visible entries, so that a mount hidden under
    // another still counts.
    const auto systemDisks = detail::SystemDiskNames(table, detail::ReadSwapTable());

    std::vector<DriveInfo> drives;
    drives.reserve(visible.size());
    for (const auto &[mountPoint, entry] : visible) {
        DriveInfo drive;
        drive.root = rootOf(mountPoint);
        drive.source = entry.source;
        drive.fileSystem = entry.fileSystem;
        drive.major = entry.major;
        drive.minor = entry.minor;
        if (const auto disk = detail::FindSysfsDisk(entry.major, entry.minor)) {
            drive.disk = disk->name;
            drive.removable = disk->removable && !systemDisks.contains(disk->name);
        }
        // Only cards are asked for their size: a hung network mount would
        // block the caller here on every poll.
        if (drive.removable)
            drive.totalSize = GetDriveSpace(drive.root).total;
        drives.push_back(std::move(drive));
    }
    // The map's order is not that of the roots: "/a" sorts before "/a-b", but "/a-b/" before
    // "/a/".
    std::sort(drives.begin(), drives.end(), [](const DriveInfo &a, const DriveInfo &b) { return a.root < b.root; });
    // Comes last because it reads the removable flag, device numbers and root set above.
    detail::FillCardLabels(drives);
    return drives;
}

std::optional<DriveInfo> FindDrive(const std::filesystem::path &path)
{
    if (!path.is_absolute())
        return std::nullopt;
    std::string normal = path.lexically_normal().string();
    if (normal.empty() || normal.back() != '/')
        normal.push_back('/');

    std::optional<DriveInfo> best;
    for (auto &drive : ListDrives()) {
        // The longest root wins: "/media/card/x/" matches both "/" and "/media/card/", and the
        // second holds it. "/media/card2/" does not match "/media/card/".
        if (normal.starts_with(drive.root) && (!best || drive.root.size() > best->root.size()))
            best = std::move(drive);
    }
    return best;
}

std::string SystemDriveRoot()
{
    return "/";
}

DriveSpace GetDriveSpace(const std::string &root)
{
    struct statvfs info = {};
    if (root.empty() || ::statvfs(root.c_str(), &info) != 0)
        return {};
    const auto unit = static_cast<std::int64_t>(info.f_frsize != 0 ? info.f_frsize : info.f_bsize);
    DriveSpace space;
    space.total = static_cast<std::int64_t>(info.f_blocks) * unit;
    // A file system without blocks, such as proc, gives -1, which tells it from a full one with 0.
    space.available = info.f_blocks == 0 ? -1 : static_cast<std::int64_t>(info.f_bavail) * unit;
    return space;
}

std::int64_t MaxFileSize(const std::string &fileSystem)
{
    static const char *const fat[] = {"vfat", "msdos", "fat", "fuse.fusefat"};
    for (const char *name : fat) {
        if (fileSystem == name)
            return 4294967295LL; // 4 GiB - 1: a FAT directory entry holds a 32-bit size
    }
    return -1;
}

} // namespace platform
