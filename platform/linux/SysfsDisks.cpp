#include "SysfsDisks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform::detail {
namespace fs = std::filesystem;
namespace {

// The first line of a sysfs attribute without its line end; empty when the
// attribute is missing.
std::string readAttribute(const fs::path &file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

std::optional<SysfsDisk> diskOfDevice(const fs::path &link)
{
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

    // A card in a reader built into the computer reports fixed media, as
    // does the eMMC system disk soldered next to it: only the type of the
    // device behind the disk tells the card (SD) from the eMMC (MMC).
    disk.removable = readAttribute(folder / "removable") == "1"
                     || (disk.name.starts_with("mmcblk") && readAttribute(folder / "device" / "type") == "SD");
    return disk;
}

} // namespace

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
    return diskOfDevice(fs::path(SysfsRoot()) / "dev" / "block"
                        / (std::to_string(major) + ":" + std::to_string(minor)));
}

std::optional<SysfsDisk> FindSysfsDiskByName(const std::string &device)
{
    if (device.empty() || device == "." || device == ".." || device.find('/') != std::string::npos)
        return std::nullopt;
    return diskOfDevice(fs::path(SysfsRoot()) / "class" / "block" / device);
}

} // namespace platform::detail
