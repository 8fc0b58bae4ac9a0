#include "MountTableWatcher.h"

#include "MountTable.h"
#include "UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

MountTableWatcher::MountTableWatcher()
{
    const std::string path = detail::MountTablePath();
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return;
    // The kernel's table raises POLLPRI (with POLLERR) when a mount comes or
    // goes; an ordinary file never does and is watched by its path instead.
    struct statfs fs = {};
    if (::fstatfs(fd.get(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
        FHandle = fd.release();
        return;
    }
    FTableFile = path;
}

MountTableWatcher::~MountTableWatcher()
{
    if (FHandle >= 0)
        ::close(int(FHandle));
}

bool MountTableWatcher::WaitForChange(int timeoutMs)
{
    if (FHandle < 0)
        return false;
    struct pollfd watched = {};
    watched.fd = int(FHandle);
    watched.events = POLLPRI;
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (watched.revents & (POLLPRI | POLLERR)) != 0;
}

} // namespace platform
