// The user's known folders as the shell names them.
#include "KnownFolders.h"

#include "Win32.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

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
    // %LOCALAPPDATA% as the user's environment names it (Windows sets it
    // from the known folder), so that a process can point itself and its
    // children elsewhere; the known folder when it is unset or relative.
    std::wstring value(MAX_PATH, L'\0');
    DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), DWORD(value.size()));
    if (length >= value.size()) {
        value.resize(length);
        length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), DWORD(value.size()));
    }
    if (length > 0 && length < value.size()) {
        value.resize(length);
        const std::filesystem::path fromEnvironment(value);
        if (fromEnvironment.is_absolute())
            return fromEnvironment;
    }
    return knownFolder(FOLDERID_LocalAppData);
}

} // namespace platform
