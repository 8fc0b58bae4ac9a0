/*
 * Collects the names of the whole disks that the running system uses. The mounts on system mount
 * points and the swap areas are each led to a disk through the sysfs lookups, and the names meet
 * in one set, so two partitions of one disk give one name. A swap file first has to be matched
 * with the mount that holds it.
 */
#include "SystemDisks.h"

#include "SysfsDisks.h"

#include <filesystem>
#include <optional>

namespace platform::detail {
namespace {

std::optional<SysfsDisk> diskOfMount(const MountEntry &entry)
{
    if (auto disk = FindSysfsDisk(entry.major, entry.minor))
        return disk;
    // Some file systems (btrfs) give their mounts an anonymous device
    // number; the source still names the partition.
    if (entry.source.starts_with("/dev/"))
        return FindSysfsDiskByName(std::filesystem::path(entry.source).filename().string());
    return std::nullopt;
}

bool holds(const std::string &mountPoint, const std::string &path)
{
    // The root needs its own case: in "/swapfile" the character after "/" is "s", which the test
    // below would refuse.
    if (mountPoint == "/")
        return true;
    // The match must end at a whole folder name: "/home" holds "/home/swapfile" but not
    // "/homework/swapfile", where "w" follows instead of a slash.
    return path.starts_with(mountPoint) && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The visible mount holding `path`: the longest mount point that leads the
// path; of mounts on the same point the later one.
const MountEntry *mountHolding(const std::vector<MountEntry> &table, const std::string &path)
{
    const MountEntry *best = nullptr;
    for (const auto &entry : table) {
        if (holds(entry.mountPoint, path) && (best == nullptr || entry.mountPoint.size() >= best->mountPoint.size()))
            best = &entry;
    }
    return best;
}

} // namespace

bool IsSystemMountPoint(std::string_view mountPoint)
{
    static constexpr std::string_view system[] = {"/", "/boot", "/boot/efi", "/home", "/usr", "/var"};
    for (const auto name : system) {
        if (mountPoint == name)
            return true;
    }
    return false;
}

std::set<std::string> SystemDiskNames(const std::vector<MountEntry> &table, const std::vector<SwapEntry> &swaps)
{
    std::set<std::string> names;
    // A mount with no disk in sysfs, such as a tmpfs, adds no name.
    const auto add = [&names](const std::optional<SysfsDisk> &disk) {
        if (disk)
            names.insert(disk->name);
    };
    for (const auto &entry : table) {
        if (IsSystemMountPoint(entry.mountPoint))
            add(diskOfMount(entry));
    }
    for (const auto &swap : swaps) {
        if (!swap.isFile) {
            add(FindSysfsDiskByName(std::filesystem::path(swap.path).filename().string()));
        } else {
            const std::string path = std::filesystem::path(swap.path).lexically_normal().string();
            if (const MountEntry *mount = mountHolding(table, path))
                add(diskOfMount(*mount));
        }
    }
    return names;
}

} // namespace platform::detail
