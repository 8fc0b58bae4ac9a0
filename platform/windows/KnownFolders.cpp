// The user's known folders as the shell names them.
#include "KnownFolders.h"

#include "Win32.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace platform {
namespace {

std::filesystem::path knownFolder(REFKNOWNFOLDERID id)
{
    wchar_t *path = nullptr;
    std::filesystem::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path)
        result = path;
    ::CoTaskMemFree(path);
    return result;
}

} // namespace

std::filesystem::path DownloadsFolder()
{
    return knownFolder(FOLDERID_Downloads);
}

std::filesystem::path DocumentsFolder()
{
    return knownFolder(FOLDERID_Documents);
}

std::filesystem::path LocalAppDataFolder()
{
    return knownFolder(FOLDERID_LocalAppData);
}

} // namespace platform
