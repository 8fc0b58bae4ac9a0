// Owners of the Linux backend's handles: a file descriptor and an open
// folder stream, each closed when its owner goes, so that no error path
// can leak one.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace platform {

// A file descriptor closed when the object goes; a negative value is "no
// descriptor" (what a failed open returns).
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    UniqueFd(UniqueFd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Hands the descriptor to an owner of its own.
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

// An open folder stream (opendir, fdopendir) closed when the object goes.
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

} // namespace platform
