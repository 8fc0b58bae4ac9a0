// Card folders as open directory handles. Each step from the root opens one
// name with FILE_FLAG_OPEN_REPARSE_POINT, so a symbolic link or junction is
// opened itself and refused instead of followed, and its volume serial
// number is compared with the root's. Folder handles share deleting, so
// that a folder still open can be removed or renamed, as on Linux (the
// program empties and removes folders it holds). Data is pushed out with
// FlushFileBuffers; Windows has no call that only starts the write-back.
// A file read back is opened with FILE_FLAG_NO_BUFFERING, so its reads go
// to the card and not to the cache; they take sector-aligned buffers.
#include "CardFiles.h"

#include "Devices.h"
#include "Win32.h"
// windows.h names CreateFileW CreateFile; the member keeps its own name.
#undef CreateFile

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace platform {
namespace {

using win::UniqueHandle;

[[noreturn]] void fail(int error, const std::filesystem::path &path)
{
    throw CardFileError(error, path);
}

// Callers pass GetLastError() as the argument, so the code is read before another call can
// overwrite it. CardFileError carries errno values, hence the translation.
[[noreturn]] void failWin32(DWORD error, const std::filesystem::path &path)
{
    fail(win::GenericError(error), path);
}

// A name must be exactly one step. A slash or backslash would take several steps at once and pass
// by the link and volume checks in between, ".." would leave the folder, and a colon can name a
// drive or an NTFS stream, as in "a.txt:b".
void checkName(const std::string &name, const std::filesystem::path &in)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
        fail(EINVAL, in / name);
}

std::filesystem::path child(const std::filesystem::path &folder, const std::string &name)
{
    // The name is UTF-8. A path built straight from a std::string would be read in the system's
    // code page on Windows, so it is widened first.
    return folder / win::Wide(name);
}

CardEntryKind kindOf(DWORD attributes)
{
    // The link test has to come first: a junction or a link to a folder carries the directory bit
    // as well, and taken for a Folder it would be descended into.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return CardEntryKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return CardEntryKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return CardEntryKind::Other;
    return CardEntryKind::File;
}

CardEntryKind kindAt(const std::filesystem::path &path)
{
    // The attributes are those of a link itself, so a link whose target is gone is still a Link
    // and not Missing.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return CardEntryKind::Missing;
        failWin32(error, path);
    }
    return kindOf(attributes);
}

BY_HANDLE_FILE_INFORMATION informationOf(HANDLE handle, const std::filesystem::path &path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        failWin32(::GetLastError(), path);
    return info;
}

// Opens the folder at path itself (never what a link there points to) and
// checks it lies on the volume `device`. An empty handle when it is missing.
UniqueHandle openFolder(const std::filesystem::path &path, std::uint64_t device)
{
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. The checks below ask the
    // handle and not the path, so they judge the very object that was opened, even if the name has
    // changed hands since.
    UniqueHandle handle(::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return {};
        failWin32(error, path);
    }
    const BY_HANDLE_FILE_INFORMATION info = informationOf(handle.get(), path);
    // Tested before the directory bit, which a junction has too.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        fail(ELOOP, path);
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        fail(ENOTDIR, path);
    if (info.dwVolumeSerialNumber != device)
        fail(EXDEV, path);
    return handle;
}

// The listing is complete before the caller sees any of it, so entries can be removed while going
// through the result without disturbing a running search.
std::vector<std::pair<std::string, CardEntryKind>> listFolder(const std::filesystem::path &path)
{
    std::vector<std::pair<std::string, CardEntryKind>> names;
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = (path / L"*").native();
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // The root of a volume has no "." and ".." entries, so an empty one matches nothing and
        // reports ERROR_FILE_NOT_FOUND. That is an empty list, not a failure.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES)
            return names;
        failWin32(error, path);
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        names.emplace_back(win::Utf8(name), kindOf(found.dwFileAttributes));
    } while (::FindNextFileW(search, &found));
    // FindNextFileW returns false both at the end and on an error, and only the code tells them
    // apart. It is saved before FindClose can change it.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        failWin32(error, path);
    return names;
}

// Removes a link itself: a link to a folder (or a junction) is a folder
// entry and goes with RemoveDirectoryW, any other with DeleteFileW.
void removeEntry(const std::filesystem::path &path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // Windows refuses to delete an entry marked read-only, so the mark is taken off first.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    const BOOL done = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(path.c_str())
                                                              : ::DeleteFileW(path.c_str());
    if (!done) {
        // An entry that went away in the meantime is as good as removed.
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            failWin32(error, path);
    }
}

// Works depth first, because RemoveDirectoryW takes only empty folders. Anything that is not a
// real folder, a link included, goes straight to removeEntry, so the target of a link keeps its
// contents.
void removeTreeAt(const std::filesystem::path &path, std::uint64_t device)
{
    const CardEntryKind kind = kindAt(path);
    if (kind == CardEntryKind::Missing)
        return;
    if (kind != CardEntryKind::Folder) {
        removeEntry(path);
        return;
    }
    {
        // Opening the folder checks that it is no link and lies on the right volume before its
        // contents are touched. The inner block closes the handle before removeEntry below; a
        // folder deleted while a handle is open may linger until that handle closes.
        const UniqueHandle folder = openFolder(path, device);
        if (!folder)
            return;
        for (const auto &[name, childKind] : listFolder(path))
            removeTreeAt(child(path, name), device);
    }
    removeEntry(path);
}

// An estimate that skips trouble: whatever cannot be opened, is a link or lies on another volume
// counts as 0, and the rest is still added up.
std::int64_t treeSizeAt(const std::filesystem::path &path, std::uint64_t device)
{
    UniqueHandle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle || !::GetFileInformationByHandle(handle.get(), &info) || info.dwVolumeSerialNumber != device
        || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return 0;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        FILE_STANDARD_INFO standard{};
        if (!::GetFileInformationByHandleEx(handle.get(), FileStandardInfo, &standard, sizeof standard))
            return 0;
        // This is the space taken, not the length: on a FAT card with 32 KiB clusters, a file of 1
        // byte counts as 32768. The space of the folders themselves is not included.
        return standard.AllocationSize.QuadPart;
    }
    std::int64_t total = 0;
    try {
        for (const auto &[name, kind] : listFolder(path))
            total += treeSizeAt(child(path, name), device);
    } catch (const std::system_error &) {
        // What cannot be listed is not counted.
    }
    return total;
}

// Handles are kept as integers in the classes. INVALID_HANDLE_VALUE becomes -1, the value that
// Close takes as "nothing held".
HANDLE handleOf(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

std::intptr_t valueOf(HANDLE handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}

// Locks the whole of an open file, or returns false when another holder
// has it.
bool lockWhole(HANDLE file, const std::filesystem::path &path)
{
    // The zeroed structure gives offset 0, and one byte is locked there. Both lock functions ask
    // for this same byte, so it stands for the whole file, and it may lie past the end, so an
    // empty file will do. The call returns at once instead of waiting for the other holder.
    OVERLAPPED at{};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION)
        return false;
    failWin32(error, path);
}

} // namespace

void SystemHandle::Close() noexcept
{
    // The member is set to -1 before the handle is closed, so a second Close does nothing. Closing
    // the same value twice could hit an unrelated handle that was given the number since.
    if (m_value != -1)
        ::CloseHandle(handleOf(std::exchange(m_value, -1)));
}

// An empty result means that another holder has the lock; any other trouble throws. Windows drops
// the lock when the handle closes, also when the process dies, so a lock file left behind blocks
// nobody.
std::optional<FileLock> TryMachineLock(const std::string &key)
{
    // The key becomes part of a file name: "1a2b-3c" gives card-1a2b-3c.lock. The cast is needed
    // because isalnum is undefined for negative char values.
    for (const char c : key) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            fail(EINVAL, key);
    }
    // The common program data folder is shared by every user; each may
    // create files there and read the others'.
    wchar_t common[MAX_PATH]{};
    // A length of 0 means there is no such variable, and one of MAX_PATH or more is the size the
    // buffer would have needed. Either way the temporary folder is used.
    const DWORD length = ::GetEnvironmentVariableW(L"ProgramData", common, MAX_PATH);
    std::filesystem::path folder = length > 0 && length < MAX_PATH ? std::filesystem::path(common)
                                                                   : std::filesystem::temp_directory_path();
    folder /= L"Tellmo Vuzoruzize";
    // A folder that could not be made shows up as the failure to open the lock file below, which
    // is reported with its path.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::filesystem::path path = folder / win::Wide("card-" + key + ".lock");
    // Reading rights are enough for LockFileEx, so a user can lock a file that another user
    // created. Everything is shared, so the lock decides who wins and not the opening.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        failWin32(::GetLastError(), path);
    if (!lockWhole(file.get(), path))
        return std::nullopt;
    return FileLock(valueOf(file.release()));
}

CardFolder CardFolder::OpenRoot(const std::filesystem::path &root)
{
    // The root itself may be a mount folder (a reparse point): it is opened
    // following it, since it is the card.
    UniqueHandle handle(::CreateFileW(root.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle)
        failWin32(::GetLastError(), root);
    // The serial number read here is handed down to every folder opened from this one, and the
    // volume checks compare against it.
    const BY_HANDLE_FILE_INFORMATION info = informationOf(handle.get(), root);
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        fail(ENOTDIR, root);
    // Ownership moves to the CardFolder only now; on the failures above, the UniqueHandle closes
    // the handle.
    return CardFolder(valueOf(handle.release()), info.dwVolumeSerialNumber, root);
}

CardEntryKind CardFolder::Kind(const std::string &name) const
{
    checkName(name, m_path);
    return kindAt(child(m_path, name));
}

std::vector<std::pair<std::string, CardEntryKind>> CardFolder::List() const
{
    return listFolder(m_path);
}

CardFolder CardFolder::Folder(const std::string &name, bool create) const
{
    checkName(name, m_path);
    const std::filesystem::path path = child(m_path, name);
    UniqueHandle handle = openFolder(path, m_device);
    if (!handle && create) {
        // ERROR_ALREADY_EXISTS is accepted because someone else may have made the folder since the
        // first try. Opening it again puts whatever is there now through the link and volume
        // checks.
        if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            failWin32(::GetLastError(), path);
        handle = openFolder(path, m_device);
    }
    if (!handle)
        fail(ENOENT, path);
    return CardFolder(valueOf(handle.release()), m_device, path);
}

// An existing file of this name is emptied. While the result is open, others can read the file but
// not write or delete it.
CardFile CardFolder::CreateFile(const std::string &name) const
{
    checkName(name, m_path);
    const std::filesystem::path path = child(m_path, name);
    if (kindAt(path) == CardEntryKind::Link)
        fail(ELOOP, path);
    // OPEN_REPARSE_POINT: a link put there after the check is opened
    // itself and refused below, never followed off the card.
    UniqueHandle handle(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle)
        failWin32(::GetLastError(), path);
    const BY_HANDLE_FILE_INFORMATION info = informationOf(handle.get(), path);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        fail(ELOOP, path);
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        fail(EINVAL, path);
    if (info.dwVolumeSerialNumber != m_device)
        fail(EXDEV, path);
    return CardFile(valueOf(handle.release()), path);
}

CardFileReader CardFolder::ReadBack(const std::string &name) const
{
    checkName(name, m_path);
    const std::filesystem::path path = child(m_path, name);
    // OPEN_REPARSE_POINT: a link is opened itself and refused, never
    // followed off the card.
    UniqueHandle handle(::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
    if (!handle)
        failWin32(::GetLastError(), path);
    const BY_HANDLE_FILE_INFORMATION info = informationOf(handle.get(), path);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        fail(ELOOP, path);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        fail(EISDIR, path);
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK)
        fail(EINVAL, path);
    if (info.dwVolumeSerialNumber != m_device)
        fail(EXDEV, path);
    return CardFileReader(valueOf(handle.release()), path);
}

void CardFolder::Rename(const std::string &name, const CardFolder &to, const std::string &toName) const
{
    checkName(name, m_path);
    checkName(toName, to.m_path);
    const std::filesystem::path target = child(to.m_path, toName);
    // The flags of 0 below also leave out MOVEFILE_COPY_ALLOWED, so a move is always a rename
    // within one volume and not a copy followed by a delete.
    if (to.m_device != m_device)
        fail(EXDEV, target);
    if (to.Kind(toName) != CardEntryKind::Missing)
        fail(EEXIST, target);
    // Without MOVEFILE_REPLACE_EXISTING an existing target is never replaced.
    if (!::MoveFileExW(child(m_path, name).c_str(), target.c_str(), 0))
        failWin32(::GetLastError(), target);
}

void CardFolder::RemoveFile(const std::string &name) const
{
    checkName(name, m_path);
    const std::filesystem::path path = child(m_path, name);
    // A missing file is no error, so removing twice does no harm. A link to a folder is a Link and
    // not a Folder: it passes the test below and is removed without its target.
    const CardEntryKind kind = kindAt(path);
    if (kind == CardEntryKind::Missing)
        return;
    if (kind == CardEntryKind::Folder)
        fail(EISDIR, path);
    removeEntry(path);
}

void CardFolder::RemoveTree(const std::string &name) const
{
    checkName(name, m_path);
    removeTreeAt(child(m_path, name), m_device);
}

bool CardFolder::RemoveFolderIfEmpty(const std::string &name) const
{
    checkName(name, m_path);
    const std::filesystem::path path = child(m_path, name);
    // RemoveDirectoryW itself refuses a folder that holds anything, so no separate look is needed
    // that could be out of date by the time of the removal. The kind is tested because the call
    // would also remove a link to a folder. A failure gives false and does not throw.
    return kindAt(path) == CardEntryKind::Folder && ::RemoveDirectoryW(path.c_str());
}

std::int64_t CardFolder::TreeSize(const std::string &name) const
{
    checkName(name, m_path);
    return treeSizeAt(child(m_path, name), m_device);
}

std::optional<FileLock> CardFolder::TryLock(const std::string &name) const
{
    checkName(name, m_path);
    const std::filesystem::path path = child(m_path, name);
    if (kindAt(path) == CardEntryKind::Link)
        fail(ELOOP, path);
    // OPEN_ALWAYS creates a missing file but, unlike CREATE_ALWAYS, leaves the contents of an
    // existing one alone.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        failWin32(::GetLastError(), path);
    const BY_HANDLE_FILE_INFORMATION info = informationOf(file.get(), path);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        fail(ELOOP, path);
    if (info.dwVolumeSerialNumber != m_device)
        fail(EXDEV, path);
    // When the lock is taken elsewhere, the handle is closed on return and the file stays.
    if (!lockWhole(file.get(), path))
        return std::nullopt;
    return FileLock(valueOf(file.release()));
}

std::string CardFolder::Identity() const
{
    // The volume's serial number and the 64-bit file index, in hexadecimal. The low half is padded
    // to eight digits so that the halves cannot run together: serial 1a2b3c4d, high 1 and low 2f
    // give "1a2b3c4d-10000002f".
    const BY_HANDLE_FILE_INFORMATION info = informationOf(handleOf(m_fd.Get()), m_path);
    char text[64];
    std::snprintf(text, sizeof text, "%lx-%lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                  static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
    return text;
}

// Compares the same three numbers that Identity prints. The path is opened following links, as
// OpenRoot does, so a mount folder is compared by the volume it leads to. A path that cannot be
// opened gives false, but a held handle that no longer answers throws.
bool CardFolder::IsAt(const std::filesystem::path &path) const
{
    const BY_HANDLE_FILE_INFORMATION held = informationOf(handleOf(m_fd.Get()), m_path);
    const UniqueHandle now(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!now || !::GetFileInformationByHandle(now.get(), &info))
        return false;
    return info.dwVolumeSerialNumber == held.dwVolumeSerialNumber && info.nFileIndexHigh == held.nFileIndexHigh
           && info.nFileIndexLow == held.nFileIndexLow;
}

void CardFolder::FlushFileSystem() const
{
    // The held handle must still reach the card; the volume is flushed as
    // FlushDrive does it.
    informationOf(handleOf(m_fd.Get()), m_path);
    try {
        FlushDrive(win::PathUtf8(m_path));
    } catch (const std::system_error &e) {
        // Only a generic code is an errno value. The number of any other category would be misread
        // as one, so it becomes EIO.
        fail(e.code().category() == std::generic_category() ? e.code().value() : EIO, m_path);
    }
}

void CardFile::Write(const char *data, std::size_t size)
{
    // WriteFile takes a 32-bit count, so large data goes out in pieces: 2.5 GiB as 1, 1 and 0.5
    // GiB. A short write is carried on from data + done.
    constexpr std::size_t chunk = 1u << 30;
    for (std::size_t done = 0; done < size;) {
        const DWORD want = DWORD(std::min(size - done, chunk));
        DWORD written = 0;
        if (!::WriteFile(handleOf(m_fd.Get()), data + done, want, &written, nullptr))
            failWin32(::GetLastError(), m_path);
        // A write that succeeds without taking a byte would keep the loop going forever.
        if (written == 0)
            fail(EIO, m_path);
        done += written;
    }
}

void CardFile::StartWriteBack(std::int64_t, std::int64_t)
{
    // The cache manager writes back on its own; WaitForData flushes.
}

void CardFile::WaitForData()
{
    // Returns once Windows has pushed the file's buffered data out to the device. The call needs a
    // handle with write access, which CreateFile asked for.
    if (!::FlushFileBuffers(handleOf(m_fd.Get())))
        failWin32(::GetLastError(), m_path);
}

void CardFile::Close()
{
    // The handle is taken from its owner before it is closed, so a failure can be thrown without a
    // second close of the same value. SystemHandle::Close, by contrast, drops the error.
    const std::intptr_t value = m_fd.Release();
    if (value != -1 && !::CloseHandle(handleOf(value)))
        failWin32(::GetLastError(), m_path);
}

CardFileReader::~CardFileReader() = default;

// Fewer bytes than asked for mean the end of the file. Without buffering, both the buffer's
// address and the size must be multiples of the sector size, or ReadFile refuses the call.
std::size_t CardFileReader::Read(char *buffer, std::size_t size)
{
    // Whole sectors at a time: every chunk but the file's last is a
    // multiple of the alignment, so the next read starts on a sector.
    constexpr std::size_t chunk = std::size_t(1) << 30;
    std::size_t done = 0;
    while (done < size) {
        const DWORD want = DWORD(std::min(size - done, chunk));
        DWORD got = 0;
        if (!::ReadFile(handleOf(m_fd.Get()), buffer + done, want, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            // The end of the file can show as this error or as a successful read of 0 bytes; both
            // end the loop normally.
            if (error == ERROR_HANDLE_EOF)
                break;
            failWin32(error, m_path);
        }
        if (got == 0)
            break;
        done += got;
        // An uneven count can only be the file's tail. With an alignment of 4096, say, a file of
        // 10000 bytes read into 16384 gives 10000 % 4096 = 1808, so the loop stops; another read
        // from there would not start on a sector.
        if (got % Alignment != 0)
            break;
    }
    return done;
}

} // namespace platform
