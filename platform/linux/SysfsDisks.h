// What sysfs knows about the disk under a block device. TELLMO_SYSFS names a
// folder that stands for /sys, so that tests can describe disks.
#pragma once

#include <optional>
#include <string>

namespace platform::detail {

struct SysfsDisk
{
    std::string name; // the whole disk, e.g. "sdb", "mmcblk0"
    // The disk reports removable media ("removable" holds 1), or it is an
    // SD card ("mmcblk*" whose "device/type" holds SD). A built-in eMMC
    // reports type MMC and is fixed.
    bool removable = false;
};

// The sysfs root: $TELLMO_SYSFS, or /sys.
std::string SysfsRoot();

// The disk that holds the block device major:minor, found through the link
// <sysfs>/dev/block/major:minor; when the device is a partition (its folder
// holds a file "partition"), the disk is the folder above it. Empty when
// sysfs does not know the device.
std::optional<SysfsDisk> FindSysfsDisk(unsigned int major, unsigned int minor);

// The same for a block device named as under /dev ("sdb2", "mmcblk0p1",
// "dm-0"), found through <sysfs>/class/block/<name>.
std::optional<SysfsDisk> FindSysfsDiskByName(const std::string &device);

} // namespace platform::detail
