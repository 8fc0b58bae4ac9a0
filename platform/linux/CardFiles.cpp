// Card folders as descriptors: every step from the root is an openat with
// O_NOFOLLOW | O_DIRECTORY, and its st_dev is compared with the root's, so
// neither a link nor a mount inside the card leads a write or an erase off
// it. Data is pushed out with sync_file_range: WRITE starts the write-back,
// WAIT_BEFORE | WRITE | WAIT_AFTER waits for it without flushing the whole
// file system. A file read back has its data waited for and its cached
// pages dropped with posix_fadvise(POSIX_FADV_DONTNEED), so its reads go to
// the card (O_DIRECT is refused by some file systems, tmpfs among them).
#include "CardFiles.h"

#include "UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

namespace platform {
namespace {

// Takes the error number by value, so a caller that must close a descriptor first can save errno
// and pass it on afterwards.
[[noreturn]] void fail(int error, const std::filesystem::path &path)
{
    throw CardFileError(error, path);
}

// A name must be one single path component. O_NOFOLLOW guards just the last component of a path,
// so a name such as "a/../../b" would be resolved by the kernel through folders that nobody has
// checked; it fails with EINVAL before any system call sees it.
void checkName(const std::string &name, const std::filesystem::path &in)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        fail(EINVAL, in / name);
}

CardEntryKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return CardEntryKind::File;
    if (S_ISDIR(mode))
        return CardEntryKind::Folder;
    if (S_ISLNK(mode))
        return CardEntryKind::Link;
    return CardEntryKind::Other;
}

// The names of an open folder; the descriptor stays the caller's.
std::vector<std::pair<std::string, CardEntryKind>> listFolder(int fd, const std::filesystem::path &path)
{
    UniqueFd copy(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!copy)
        fail(errno, path);
    // The stream owns the copy from here on.
    const UniqueDir dir(::fdopendir(copy.get()));
    if (!dir)
        fail(errno, path);
    copy.release();
    std::vector<std::pair<std::string, CardEntryKind>> names;
    errno = 0;
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info = {};
        const CardEntryKind kind = ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                                       ? kindOf(info.st_mode)
                                       : CardEntryKind::Missing;
        if (kind != CardEntryKind::Missing)
            names.emplace_back(name, kind);
        errno = 0;
    }
    if (errno != 0)
        fail(errno, path);
    return names;
}

// Opens the folder `name` in `parent` without following a link and checks
// it is on `device`. Returns no descriptor when it is missing.
UniqueFd openFolderAt(int parent, const std::string &name, std::uint64_t device, const std::filesystem::path &path)
{
    UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        int error = errno;
        if (error == ENOTDIR) {
            // O_NOFOLLOW on a link to a folder fails with ENOTDIR when
            // O_DIRECTORY is given too: tell the two apart.
            struct stat info = {};
            if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                error = ELOOP;
        }
        if (error == ENOENT)
            return fd;
        fail(error, path);
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        fail(errno, path);
    if (std::uint64_t(info.st_dev) != device)
        fail(EXDEV, path);
    return fd;
}

void removeTreeAt(int parent, const std::string &name, std::uint64_t device, const std::filesystem::path &path)
{
    struct stat info = {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        fail(errno, path);
    }
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT)
            fail(errno, path);
        return;
    }
    {
        const UniqueFd fd = openFolderAt(parent, name, device, path);
        if (!fd)
            return;
        for (const auto &[child, kind] : listFolder(fd.get(), path))
            removeTreeAt(fd.get(), child, device, path / child);
    }
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        fail(errno, path);
}

std::int64_t treeSizeAt(int parent, const std::string &name, std::uint64_t device)
{
    struct stat info = {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || std::uint64_t(info.st_dev) != device)
        return 0;
    if (S_ISREG(info.st_mode))
        return std::int64_t(info.st_blocks) * 512;
    if (!S_ISDIR(info.st_mode))
        return 0;
    const UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return 0;
    std::int64_t total = 0;
    try {
        for (const auto &[child, kind] : listFolder(fd.get(), {}))
            total += treeSizeAt(fd.get(), child, device);
    } catch (const std::system_error &) {
        // What cannot be listed is not counted.
    }
    return total;
}

// Opens (creating when missing) the regular file `name` in the folder
// `folder` with AFlags, never through a link: anything else there is
// refused. O_NONBLOCK: a FIFO planted under the name never blocks the open.
UniqueFd openRegularAt(int folder, const std::string &name, int AFlags, const std::filesystem::path &path)
{
    UniqueFd fd(::openat(folder, name.c_str(), AFlags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd)
        fail(errno, path);
    struct stat info = {};
    const int error = ::fstat(fd.get(), &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : EINVAL);
    if (error != 0)
        fail(error, path);
    return fd;
}

// Locks the open file fd; false when another holder has the lock.
bool tryLock(int fd, const std::filesystem::path &path)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    fail(errno, path);
}

} // namespace

void SystemHandle::Close() noexcept
{
    if (m_value >= 0)
        ::close(int(std::exchange(m_value, -1)));
}

std::optional<FileLock> TryMachineLock(const std::string &key)
{
    for (const char c : key) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            fail(EINVAL, key);
    }
    // /run/lock is the system's folder for such locks, writable by everyone
    // with the sticky bit set, as /tmp is where it is missing.
    const std::filesystem::path folder = ::access("/run/lock", W_OK | X_OK) == 0 ? "/run/lock" : "/tmp";
    const std::filesystem::path path = folder / ("tellmo-card-" + key + ".lock");
    // Another user's lock file is opened as it is, read-only, and never
    // created over: a sticky folder refuses O_CREAT on another user's file.
    for (int attempt = 0; attempt < 8; ++attempt) {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd && errno == ENOENT) {
            fd.reset(::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (fd)
                ::fchmod(fd.get(), 0644);
            else if (errno == EEXIST)
                continue;
        }
        if (!fd)
            fail(errno, path);
        if (!tryLock(fd.get(), path))
            return std::nullopt;
        return FileLock(fd.release());
    }
    fail(EAGAIN, path);
}

CardFolder CardFolder::OpenRoot(const std::filesystem::path &root)
{
    UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        fail(errno, root);
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        fail(errno, root);
    return CardFolder(fd.release(), std::uint64_t(info.st_dev), root);
}

CardEntryKind CardFolder::Kind(const std::string &name) const
{
    checkName(name, m_path);
    struct stat info = {};
    if (::fstatat(m_fd.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return CardEntryKind::Missing;
        fail(errno, m_path / name);
    }
    return kindOf(info.st_mode);
}

std::vector<std::pair<std::string, CardEntryKind>> CardFolder::List() const
{
    return listFolder(m_fd.Get(), m_path);
}

CardFolder CardFolder::Folder(const std::string &name, bool create) const
{
    checkName(name, m_path);
    const std::filesystem::path path = m_path / name;
    UniqueFd fd = openFolderAt(m_fd.Get(), name, m_device, path);
    if (!fd && create) {
        if (::mkdirat(m_fd.Get(), name.c_str(), 0777) != 0 && errno != EEXIST)
            fail(errno, path);
        fd = openFolderAt(m_fd.Get(), name, m_device, path);
    }
    if (!fd)
        fail(ENOENT, path);
    return CardFolder(fd.release(), m_device, path);
}

CardFile CardFolder::CreateFile(const std::string &name) const
{
    checkName(name, m_path);
    const std::filesystem::path path = m_path / name;
    return CardFile(openRegularAt(int(m_fd.Get()), name, O_WRONLY | O_TRUNC, path).release(), path);
}

CardFileReader CardFolder::ReadBack(const std::string &name) const
{
    checkName(name, m_path);
    const std::filesystem::path path = m_path / name;
    // O_NONBLOCK: a FIFO planted under the name never blocks the open.
    UniqueFd file(::openat(m_fd.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file)
        fail(errno, path);
    const int fd = file.get();
    struct stat info = {};
    int error = ::fstat(fd, &info) != 0 ? errno : 0;
    if (error == 0 && !S_ISREG(info.st_mode))
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (error == 0 && std::uint64_t(info.st_dev) != m_device)
        error = EXDEV;
    if (error != 0)
        fail(error, path);
    // Only pages that are on the card (clean) can be dropped: the file's
    // data is waited for first, which costs nothing when it is there.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    // The whole file is asked of the card at once, so it reads ahead of
    // the comparison instead of waiting for each block.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    return CardFileReader(file.release(), path);
}

void CardFolder::Rename(const std::string &name, const CardFolder &to, const std::string &toName) const
{
    checkName(name, m_path);
    checkName(toName, to.m_path);
    if (to.m_device != m_device)
        fail(EXDEV, to.m_path / toName);
    // renameat would silently replace an empty folder or a file there.
    if (to.Kind(toName) != CardEntryKind::Missing)
        fail(EEXIST, to.m_path / toName);
    if (::renameat(m_fd.Get(), name.c_str(), to.m_fd.Get(), toName.c_str()) != 0)
        fail(errno, to.m_path / toName);
}

void CardFolder::RemoveFile(const std::string &name) const
{
    checkName(name, m_path);
    if (::unlinkat(m_fd.Get(), name.c_str(), 0) != 0 && errno != ENOENT)
        fail(errno, m_path / name);
}

void CardFolder::RemoveTree(const std::string &name) const
{
    checkName(name, m_path);
    removeTreeAt(m_fd.Get(), name, m_device, m_path / name);
}

bool CardFolder::RemoveFolderIfEmpty(const std::string &name) const
{
    checkName(name, m_path);
    return ::unlinkat(m_fd.Get(), name.c_str(), AT_REMOVEDIR) == 0;
}

std::int64_t CardFolder::TreeSize(const std::string &name) const
{
    checkName(name, m_path);
    return treeSizeAt(m_fd.Get(), name, m_device);
}

std::optional<FileLock> CardFolder::TryLock(const std::string &name) const
{
    checkName(name, m_path);
    const std::filesystem::path path = m_path / name;
    UniqueFd fd = openRegularAt(int(m_fd.Get()), name, O_RDWR, path);
    if (!tryLock(fd.get(), path))
        return std::nullopt;
    return FileLock(fd.release());
}

std::string CardFolder::Identity() const
{
    struct stat info = {};
    if (::fstat(int(m_fd.Get()), &info) != 0)
        fail(errno, m_path);
    char text[64];
    std::snprintf(text, sizeof text, "%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return text;
}

bool CardFolder::IsAt(const std::filesystem::path &path) const
{
    struct stat held = {};
    if (::fstat(int(m_fd.Get()), &held) != 0)
        fail(errno, m_path);
    struct stat now = {};
    if (::stat(path.c_str(), &now) != 0)
        return false;
    return now.st_dev == held.st_dev && now.st_ino == held.st_ino;
}

void CardFolder::FlushFileSystem() const
{
    if (::syncfs(int(m_fd.Get())) != 0)
        fail(errno, m_path);
}

void CardFile::Write(const char *data, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(m_fd.Get(), data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, m_path);
        }
        done += std::size_t(n);
    }
}

void CardFile::StartWriteBack(std::int64_t from, std::int64_t length)
{
    // A file system without the call (or a failure here) only loses the
    // early start; WaitForData still finds every error.
    ::sync_file_range(m_fd.Get(), from, length, SYNC_FILE_RANGE_WRITE);
}

void CardFile::WaitForData()
{
    if (::sync_file_range(m_fd.Get(), 0, 0,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
        != 0)
        fail(errno, m_path);
}

void CardFile::Close()
{
    const int fd = int(m_fd.Release());
    if (fd >= 0 && ::close(fd) != 0)
        fail(errno, m_path);
}

CardFileReader::~CardFileReader()
{
    // What was read back stays on the card, not in the cache; m_fd closes
    // the file after this.
    if (m_fd.Get() >= 0)
        ::posix_fadvise(m_fd.Get(), 0, 0, POSIX_FADV_DONTNEED);
}

std::size_t CardFileReader::Read(char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(m_fd.Get(), buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, m_path);
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

} // namespace platform
