// Exclusive access is a CreateFileW with share mode 0: it fails with a
// sharing violation while any other handle to the file is open.
#include "FileAccess.h"

#include "Win32.h"

namespace platform {
namespace {

// Volume serial number and file index together tell one file from another; size and time show
// whether it has changed.
FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION &info)
{
    // FILETIME counts 100 ns from 1601-01-01; Unix time starts 11644473600 s later.
    constexpr std::int64_t epochDifference = 11644473600LL * 10000000LL;
    FileIdentity identity;
    identity.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // A time of 116444736000000000 ticks is the start of 1970 and gives 0; one tick more gives 100
    // ns.
    identity.modifiedNs = (std::int64_t(win::FileTimeTicks(info.ftLastWriteTime)) - epochDifference) * 100;
    identity.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.device = info.dwVolumeSerialNumber;
    return identity;
}

} // namespace

bool FileExists(const std::filesystem::path &path)
{
    const win::UniqueHandle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    return handle && ::GetFileInformationByHandle(handle.get(), &info)
           && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// False also for a missing file, a folder or a file the user may not read. The handle closes on
// return, so the answer holds for that moment and reserves nothing.
bool TryOpenExclusive(const std::filesystem::path &path)
{
    const win::UniqueHandle handle(
        ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return bool(handle);
}

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path &path)
{
    const win::UniqueHandle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle || !::GetFileInformationByHandle(handle.get(), &info))
        return std::nullopt;
    return identityOf(info);
}

FileLook LookAtFile(const std::filesystem::path &path)
{
    // The exclusive handle of TryOpenExclusive (which no folder gives)
    // also answers for the identity.
    const win::UniqueHandle handle(
        ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    FileLook look;
    if (handle && ::GetFileInformationByHandle(handle.get(), &info)
        && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        look.free = true;
        look.identity = identityOf(info);
    }
    return look;
}

} // namespace platform
