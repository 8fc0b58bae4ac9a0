// Writing and erasing on a card without ever following a link off it.
//
// A CardFolder is an open folder reached from the card's root one name at a
// time, never through a symbolic link, and checked to lie on the root's own
// file system: what is written into it or erased from it is on the card,
// whatever the folders' names say. A CardFile is a file created in such a
// folder, written with its write-back started early and waited for. A
// CardFileReader reads a file back from the card itself, past the
// computer's cache of it.
//
// Errors are CardFileError (a std::system_error) with the system's code: ELOOP for a link
// where a folder or file was expected, EXDEV for a folder on another file
// system, ENOTDIR for a file where a folder was expected.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// windows.h makes CreateFile a macro for CreateFileW: the member below keeps
// its own name wherever both are seen.
#ifdef CreateFile
#undef CreateFile
#endif

namespace platform {

// A failure on a card, with the path of the file or folder it concerns.
class CardFileError : public std::system_error
{
public:
    CardFileError(int error, std::filesystem::path path)
        : std::system_error(error, std::generic_category(), path.string())
        , m_path(std::move(path))
    {
    }
    const std::filesystem::path &path() const noexcept { return m_path; }

private:
    std::filesystem::path m_path;
};

enum class CardEntryKind { Missing, File, Folder, Link, Other };

// An open descriptor (Linux) or HANDLE (Windows), closed when the object goes;
// moving it hands it over. -1 when there is none.
class SystemHandle
{
public:
    SystemHandle() = default;
    explicit SystemHandle(std::intptr_t value)
        : m_value(value)
    {
    }
    SystemHandle(SystemHandle &&other) noexcept
        : m_value(std::exchange(other.m_value, -1))
    {
    }
    SystemHandle &operator=(SystemHandle &&other) noexcept
    {
        if (this != &other) {
            Close();
            m_value = std::exchange(other.m_value, -1);
        }
        return *this;
    }
    ~SystemHandle() { Close(); }
    SystemHandle(const SystemHandle &) = delete;
    SystemHandle &operator=(const SystemHandle &) = delete;

    std::intptr_t Get() const { return m_value; }
    // Hands the value over without closing it.
    std::intptr_t Release() { return std::exchange(m_value, -1); }
    // Closes it now, if there is one; an error of the close is lost.
    void Close() noexcept;

private:
    std::intptr_t m_value = -1;
};

class CardFile;
class CardFileReader;

// An exclusive lock on a file, held across processes (flock on Linux,
// LockFileEx on Windows) until the object goes or Release() is called.
class FileLock
{
public:
    FileLock(FileLock &&other) noexcept = default;
    FileLock &operator=(FileLock &&other) noexcept = default;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Gives the lock up and closes the file (closing it gives the lock up).
    void Release() { m_fd.Close(); }

private:
    friend class CardFolder;
    friend std::optional<FileLock> TryMachineLock(const std::string &key);
    explicit FileLock(std::intptr_t fd)
        : m_fd(fd)
    {
    }
    SystemHandle m_fd;
};

// The lock named `key` (letters, digits, '-' and '.') that every process of
// every user on this machine sees: a file in the system's lock folder
// (/run/lock, else /tmp; on Windows the common program data folder).
// Nothing when another holder has it.
std::optional<FileLock> TryMachineLock(const std::string &key);

class CardFolder
{
public:
    // Opens a card's root folder (the mount point; a link there is
    // followed, since the mount table names it).
    static CardFolder OpenRoot(const std::filesystem::path &root);

    CardFolder(CardFolder &&other) noexcept = default;
    CardFolder &operator=(CardFolder &&other) noexcept = default;
    CardFolder(const CardFolder &) = delete;
    CardFolder &operator=(const CardFolder &) = delete;

    // The folder's path, for messages.
    const std::filesystem::path &Path() const { return m_path; }

    // What `name` (one name, no separator) is, without following a link.
    CardEntryKind Kind(const std::string &name) const;
    // The names in the folder ("." and ".." left out), in the file system's
    // order, with their kinds.
    std::vector<std::pair<std::string, CardEntryKind>> List() const;

    // The sub-folder `name`, made first when missing and `create` is set.
    CardFolder Folder(const std::string &name, bool create) const;
    // Creates (or truncates) the file `name`; a link there is refused.
    CardFile CreateFile(const std::string &name) const;
    // Opens the file `name` to read it back from the card; a link there is
    // refused (ELOOP), a missing file raises ENOENT.
    CardFileReader ReadBack(const std::string &name) const;

    // Moves `name` to `toName` in `to` (a folder on the same card). An
    // existing target is not replaced: EEXIST (or ENOTEMPTY) is raised.
    void Rename(const std::string &name, const CardFolder &to, const std::string &toName) const;
    // Removes the file or link `name` (never what a link points at).
    void RemoveFile(const std::string &name) const;
    // Removes `name` with everything inside it. A link met on the way is
    // removed itself, never followed; a folder on another file system (a
    // mount inside the card) is refused with EXDEV before it is entered.
    // Missing is no error.
    void RemoveTree(const std::string &name) const;
    // Removes the folder `name` when it is empty; false when it is not
    // (or cannot be removed).
    bool RemoveFolderIfEmpty(const std::string &name) const;
    // The bytes that the files below `name` take on the card (links and
    // other file systems not counted). 0 when missing.
    std::int64_t TreeSize(const std::string &name) const;

    // Locks the file `name` (made when missing; a link there is refused)
    // for as long as the FileLock lives. Nothing when another open of the
    // file holds it, in this process or another.
    std::optional<FileLock> TryLock(const std::string &name) const;
    // What tells this folder apart from every other folder on the machine
    // while it is mounted: its file system's device and its own number,
    // as "<device>-<number>" in hexadecimal.
    std::string Identity() const;
    // Whether `path`, looked up now, is this very folder. False when a card
    // was unmounted (the path now shows the folder below it) or another
    // card is mounted there; raises when this folder cannot be reached
    // any more (the card is gone).
    bool IsAt(const std::filesystem::path &path) const;
    // Writes every cached change of the folder's file system to the device
    // and waits until it is there, through this handle (never by path, which
    // may lead elsewhere once the card is gone).
    void FlushFileSystem() const;

private:
    CardFolder(std::intptr_t fd, std::uint64_t device, std::filesystem::path path)
        : m_fd(fd)
        , m_device(device)
        , m_path(std::move(path))
    {
    }
    SystemHandle m_fd;
    std::uint64_t m_device = 0;
    std::filesystem::path m_path;
};

class CardFile
{
public:
    CardFile(CardFile &&other) noexcept = default;
    CardFile &operator=(CardFile &&other) noexcept = default;
    // Closes without waiting when it goes; errors are lost (Close() reports
    // them).
    CardFile(const CardFile &) = delete;
    CardFile &operator=(const CardFile &) = delete;

    const std::filesystem::path &Path() const { return m_path; }

    // Writes all of `size` bytes.
    void Write(const char *data, std::size_t size);
    // Asks the system to start writing the range to the card now
    // (length 0: to the end of the file); does not wait.
    void StartWriteBack(std::int64_t from, std::int64_t length);
    // Waits until the file's data written so far is on the card.
    void WaitForData();
    // Closes the file, reporting a late write error.
    void Close();

private:
    friend class CardFolder;
    CardFile(std::intptr_t fd, std::filesystem::path path)
        : m_fd(fd)
        , m_path(std::move(path))
    {
    }
    SystemHandle m_fd;
    std::filesystem::path m_path;
};

// A file read from the card, not from the computer's cache: its written
// data is on the card and its cached pages are dropped when it is opened
// (Linux), or the cache is bypassed (Windows, FILE_FLAG_NO_BUFFERING), so
// every read asks the card for the bytes it holds. What was read is not
// left in the cache either.
class CardFileReader
{
public:
    // Reads go into buffers aligned to this many bytes, in sizes that are
    // multiples of it (what reads past the cache need).
    static constexpr std::size_t Alignment = 4096;

    CardFileReader(CardFileReader &&other) noexcept = default;
    CardFileReader &operator=(CardFileReader &&other) noexcept = default;
    ~CardFileReader();
    CardFileReader(const CardFileReader &) = delete;
    CardFileReader &operator=(const CardFileReader &) = delete;

    const std::filesystem::path &Path() const { return m_path; }

    // Fills `buffer` with up to `size` bytes (both aligned as above) and
    // returns how many: fewer only at the end of the file, 0 past it.
    std::size_t Read(char *buffer, std::size_t size);

private:
    friend class CardFolder;
    CardFileReader(std::intptr_t fd, std::filesystem::path path)
        : m_fd(fd)
        , m_path(std::move(path))
    {
    }
    SystemHandle m_fd;
    std::filesystem::path m_path;
};

} // namespace platform
