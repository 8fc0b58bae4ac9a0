// What sysfs knows about the disk under a block device number. TELLMO_SYSFS
// names a folder that stands for /sys, so that tests can describe disks.
#pragma once

#include <optional>
#include <string>

namespace platform::detail {

struct SysfsDisk
{
    std::string name;       // the whole disk, e.g. "sdb", "mmcblk0"
    bool removable = false; // removable media, or an SD/MMC device
};

// The sysfs root: $TELLMO_SYSFS, or /sys.
std::string SysfsRoot();

// The disk that holds the block device major:minor, found through the link
// <sysfs>/dev/block/major:minor; when the device is a partition (its folder
// holds a file "partition"), the disk is the folder above it. Empty when
// sysfs does not know the device.
std::optional<SysfsDisk> FindSysfsDisk(unsigned int major, unsigned int minor);

} // namespace platform::detail
