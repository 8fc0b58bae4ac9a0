// The names cards go by: the volume label of a mounted card's file system,
// asked of the disk service (UDisks2 IdLabel, matched by device number) or
// read from the label links udev keeps in /dev/disk/by-label, else the
// name of the mount folder. TELLMO_DEV_DISK names a folder that stands for
// /dev/disk, so that tests can describe the links.
#pragma once

#include "Drives.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

// The folder of the label links' parent: $TELLMO_DEV_DISK, or /dev/disk.
std::string DevDiskRoot();

// A link name as udev writes it, with its "\x20"-style escapes turned back
// into the bytes they stand for.
std::string DecodeUdevName(std::string_view name);

// The label of the link in <devDisk>/by-label whose target is the device
// `source` (its path, with <devDisk>/.. standing for /dev) or the block
// device major:minor; empty when no link names it.
std::string LabelFromLinks(const std::string &devDisk, const std::string &source, unsigned int major,
                           unsigned int minor);

// Sets `label` of every removable drive. A card's label is looked up once
// while it stays mounted (at the same root, with the same device number):
// the disk service is asked with a short time-out, once for all new cards.
// Drives no longer in the list are forgotten.
void FillCardLabels(std::vector<DriveInfo> &drives);

} // namespace platform::detail
