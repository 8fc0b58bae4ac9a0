#include "FileAccess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Should another process open the file while the lease is held, the kernel
// tells the lease holder with SIGIO, whose default action ends the process.
// Nothing else here uses SIGIO, so while it still has its default action it
// is ignored from the first lease on.
void ignoreLeaseBreaks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL
            && !(current.sa_flags & SA_SIGINFO)) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGIO, &ignore, nullptr);
        }
    });
}

} // namespace

bool FileExists(const std::filesystem::path &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool TryOpenExclusive(const std::filesystem::path &path)
{
    ignoreLeaseBreaks();
    // O_NONBLOCK: an open that would have to wait for another process's lease
    // to be broken fails with EWOULDBLOCK instead of hanging for the kernel's
    // lease-break time; it also keeps a FIFO from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool free = false;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        free = true;
    } else {
        // EAGAIN: someone else has the file open. Anything else means that
        // this file system or this user cannot take leases at all; the open
        // for reading is then the best answer there is.
        free = errno != EAGAIN && errno != EWOULDBLOCK;
    }
    ::close(fd);
    return free;
}

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.size = std::int64_t(st.st_size);
    identity.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + std::int64_t(st.st_mtim.tv_nsec);
    identity.inode = std::uint64_t(st.st_ino);
    identity.device = std::uint64_t(st.st_dev);
    return identity;
}

} // namespace platform
