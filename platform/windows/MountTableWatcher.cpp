// Windows has no mount table to watch here: the watcher has neither a
// handle nor a file, and callers poll the drive list.
#include "MountTableWatcher.h"

namespace platform {

MountTableWatcher::MountTableWatcher() = default;
MountTableWatcher::~MountTableWatcher() = default;

bool MountTableWatcher::WaitForChange(int)
{
    return false;
}

} // namespace platform
