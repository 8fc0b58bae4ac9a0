// The kind of a file from its handle (GetFileType and the attributes), and
// a small file read through a handle checked to be a disk file first, so
// that a pipe or device under the name is never read.
#include "RegularFiles.h"

#include "Win32.h"

namespace platform {
namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
           || error == ERROR_BAD_NETPATH;
}

FileKind kindOfHandle(HANDLE handle)
{
    switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!::GetFileInformationByHandle(handle, &info))
            return FileKind::Unknown;
        return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
    }
    case FILE_TYPE_CHAR:
        return FileKind::CharacterDevice;
    case FILE_TYPE_PIPE:
        return FileKind::Fifo;
    default:
        return FileKind::Unknown;
    }
}

} // namespace

FileKind KindOfFile(const std::filesystem::path &path)
{
    const win::UniqueHandle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle)
        return isMissing(::GetLastError()) ? FileKind::Missing : FileKind::Unknown;
    return kindOfHandle(handle.get());
}

SmallFile ReadSmallRegularFile(const std::filesystem::path &path, std::uintmax_t maxBytes)
{
    SmallFile file;
    // Attributes only first: opening a pipe's name for reading would take
    // the pipe's instance from its server.
    file.kind = KindOfFile(path);
    if (file.kind == FileKind::Missing) {
        file.outcome = SmallFile::Outcome::Missing;
        return file;
    }
    if (file.kind != FileKind::Regular && file.kind != FileKind::Unknown) {
        file.outcome = SmallFile::Outcome::NotRegular;
        return file;
    }
    const win::UniqueHandle handle(
        ::CreateFileW(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) {
        const DWORD error = ::GetLastError();
        file.outcome = isMissing(error) ? SmallFile::Outcome::Missing : SmallFile::Outcome::Failed;
        file.error = std::error_code(int(error), std::system_category());
        return file;
    }
    file.kind = kindOfHandle(handle.get());
    if (file.kind != FileKind::Regular) {
        file.outcome = SmallFile::Outcome::NotRegular;
        return file;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle.get(), &size)) {
        file.error = std::error_code(int(::GetLastError()), std::system_category());
        return file;
    }
    file.size = std::uintmax_t(size.QuadPart);
    if (file.size > maxBytes) {
        file.outcome = SmallFile::Outcome::TooLarge;
        return file;
    }
    // One byte more than allowed tells a file that grew meanwhile.
    std::string content(std::size_t(maxBytes) + 1, '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        DWORD got = 0;
        const DWORD want = DWORD(std::min<std::size_t>(content.size() - done, 1u << 20));
        if (!::ReadFile(handle.get(), content.data() + done, want, &got, nullptr)) {
            file.error = std::error_code(int(::GetLastError()), std::system_category());
            return file;
        }
        if (got == 0)
            break;
        done += got;
    }
    file.size = done;
    if (done > maxBytes) {
        file.outcome = SmallFile::Outcome::TooLarge;
        return file;
    }
    content.resize(done);
    file.content = std::move(content);
    file.outcome = SmallFile::Outcome::Read;
    return file;
}

} // namespace platform
