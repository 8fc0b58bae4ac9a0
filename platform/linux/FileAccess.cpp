#include "FileAccess.h"

#include "UniqueFd.h"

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
        struct sigaction current = {};
        if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL
            && !(current.sa_flags & SA_SIGINFO)) {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGIO, &ignore, nullptr);
        }
    });
}

// Takes an open-file lease on fd, which the kernel grants only while no
// other open file description refers to the file; the lease lasts until fd
// is closed, which the caller does at once.
bool nobodyElseHasItOpen(int fd)
{
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0)
        return true;
    // EAGAIN: someone else has the file open. Anything else means that this
    // file system or this user cannot take leases at all; the open for
    // reading is then the best answer there is.
    return errno != EAGAIN && errno != EWOULDBLOCK;
}

// O_NONBLOCK: an open that would have to wait for another process's lease to
// be broken fails with EWOULDBLOCK instead of hanging for the kernel's
// lease-break time; it also keeps a FIFO from blocking the open.
int openToLook(const std::filesystem::path &path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

FileIdentity identityOf(const struct stat &st)
{
    FileIdentity identity;
    identity.size = std::int64_t(st.st_size);
    identity.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + std::int64_t(st.st_mtim.tv_nsec);
    identity.inode = std::uint64_t(st.st_ino);
    identity.device = std::uint64_t(st.st_dev);
    return identity;
}

} // namespace

bool FileExists(const std::filesystem::path &path)
{
    struct stat st = {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool TryOpenExclusive(const std::filesystem::path &path)
{
    ignoreLeaseBreaks();
    const UniqueFd fd(openToLook(path));
    return fd && nobodyElseHasItOpen(fd.get());
}

FileLook LookAtFile(const std::filesystem::path &path)
{
    ignoreLeaseBreaks();
    FileLook look;
    const UniqueFd fd(openToLook(path));
    if (!fd)
        return look;
    struct stat st = {};
    if (::fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        look.free = nobodyElseHasItOpen(fd.get());
        look.identity = identityOf(st);
    }
    return look;
}

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path &path)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

} // namespace platform
