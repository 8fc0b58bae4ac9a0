// Named locks as files in the user's runtime folder, held with flock(2). The
// kernel drops the lock when the holder's last descriptor closes, so a
// crashed holder never blocks the next start. The file itself stays: removing
// it would let two processes lock two different files of the same name.
#include "SingleInstance.h"

#include "FileNameEncoding.h"
#include "UniqueFd.h"

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

std::filesystem::path runtimeFolder()
{
    // XDG_RUNTIME_DIR is private to the user; Qt falls back to a private
    // folder under /tmp and checks its owner and mode when it is not set.
    return std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString());
}

} // namespace

std::filesystem::path NamedLock::LockFile(const std::string &name)
{
    const std::filesystem::path folder = runtimeFolder();
    if (folder.empty())
        return {};
    return folder / (detail::EncodeFileName(name) + ".lock");
}

NamedLock::NamedLock(const std::string &name)
{
    const std::filesystem::path file = LockFile(name);
    if (file.empty()) {
        m_problem = "no runtime folder";
        return;
    }
    // Close-on-exec: a started child must not keep the lock alive after us.
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) {
        m_problem = file.string() + ": " + std::strerror(errno);
        return;
    }
    int result;
    do {
        result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        // Only a lock held elsewhere means another holder; a file system
        // without locks (ENOLCK) says nothing about one.
        if (error == EWOULDBLOCK)
            m_alreadyExisted = true;
        else
            m_problem = file.string() + ": " + std::strerror(error);
        return;
    }
    m_fd = fd.release();
}

NamedLock::~NamedLock()
{
    Release();
}

void NamedLock::Release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
