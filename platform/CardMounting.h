// Mounting cards that nobody mounted: on a desktop without an automounter a
// card put into the reader stays unmounted until someone mounts it. The
// disk service lists the file systems on removable media and mounts one as
// the calling user.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A file system on a removable drive that the disk service would mount by
// itself: its hints ask for automatic mounting and mark it as the user's
// device, not one of the system or one to hide.
struct CardFileSystem
{
    // The disk service's name for its block device; what MountCardFileSystem takes.
    std::string id;
    // The block device, e.g. "/dev/sdb1".
    std::string device;
    // The file system's UUID (empty when it has none): with `id` it tells a
    // card from another one put into the same slot.
    std::string uuid;
    // Mounted somewhere already.
    bool mounted = false;
};

// The disk service could not be asked, or refused to mount. what() is the
// reason in the service's words.
class MountError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Every such file system the disk service knows, mounted or not. Throws
// MountError when the service cannot be reached.
std::vector<CardFileSystem> ListCardFileSystems();

// Mounts the file system `id` (from ListCardFileSystems) where the disk
// service chooses, as the calling user, and returns the mount path. Throws
// MountError.
std::string MountCardFileSystem(const std::string &id);

} // namespace platform
