#include "SysfsDisks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform::detail {
namespace fs = std::filesystem;

std::string SysfsRoot()
{
    const char *custom = std::getenv("TELLMO_SYSFS");
    if (custom != nullptr && *custom != '\0')
        return custom;
    return "/sys";
}

std::optional<SysfsDisk> FindSysfsDisk(unsigned int major, unsigned int minor)
{
    // Device number 0 is the kernel's anonymous devices (proc, tmpfs, FUSE):
    // no block device lies behind them.
    if (major == 0)
        return std::nullopt;

    const fs::path link = fs::path(SysfsRoot()) / "dev" / "block"
                          / (std::to_string(major) + ":" + std::to_string(minor));
    std::error_code error;
    fs::path folder = fs::canonical(link, error);
    if (error || !fs::is_directory(folder, error))
        return std::nullopt;
    if (fs::exists(folder / "partition", error))
        folder = folder.parent_path();

    SysfsDisk disk;
    disk.name = folder.filename().string();
    if (disk.name.empty())
        return std::nullopt;

    // Card readers built into a computer report their SD/MMC cards as fixed,
    // yet the cards come and go like any stick.
    char flag = '0';
    std::ifstream removable(folder / "removable");
    if (removable)
        removable.get(flag);
    disk.removable = flag == '1' || disk.name.starts_with("mmcblk");
    return disk;
}

} // namespace platform::detail
