// The disks the running system lives on. No drive on them is ever offered
// as a card, whatever the disk reports about its media: erasing a card
// there would erase part of the system.
#pragma once

#include "MountTable.h"
#include "SwapTable.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

// "/", "/boot", "/boot/efi", "/home", "/usr" and "/var".
bool IsSystemMountPoint(std::string_view mountPoint);

// The names of the whole disks (as SysfsDisk::name) that carry a system
// mount point of `table` (hidden mounts included) or a swap area of
// `swaps`. A swap file's disk is the disk of the file system holding it:
// the visible mount whose mount point is the longest leading part of the
// file's path.
std::set<std::string> SystemDiskNames(const std::vector<MountEntry> &table, const std::vector<SwapEntry> &swaps);

} // namespace platform::detail
