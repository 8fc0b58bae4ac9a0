// The kernel's table of mounted file systems (/proc/self/mountinfo), read
// into plain records. TELLMO_MOUNTINFO names another file to read instead,
// so that tests can describe the mounts they need.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

struct MountEntry
{
    std::string mountPoint; // decoded, absolute, no trailing '/' except for "/"
    std::string source;     // decoded, e.g. "/dev/sdb1"
    std::string fileSystem; // e.g. "vfat", "fuse.fusefat"
    unsigned int major = 0;
    unsigned int minor = 0;
};

// The path of the mount table: $TELLMO_MOUNTINFO, or /proc/self/mountinfo.
std::string MountTablePath();

// Every mount in table order (a mount comes after the mounts below it).
// Throws std::system_error when the table cannot be read.
std::vector<MountEntry> ReadMountTable();

// The records of a mountinfo text; lines that are not mountinfo lines are
// passed over.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// A mountinfo field with its octal escapes ("\040" for a blank, "\134" for a
// backslash) turned back into the bytes they stand for.
std::string DecodeMountField(std::string_view field);

} // namespace platform::detail
