// The user's known folders as the shell names them.
#include "KnownFolders.h"

#include "Win32.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <system_error>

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

std::filesystem::path CreateDownloadsFolder()
{
    // The shell makes the known folder where the user's profile names it,
    // with its desktop.ini and the profile's permissions.
    wchar_t *path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &path);
    std::filesystem::path folder;
    if (SUCCEEDED(result) && path)
        folder = path;
    ::CoTaskMemFree(path);
    if (folder.empty()) {
        const DWORD error = HRESULT_FACILITY(result) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(result))
                                                                       : DWORD(ERROR_PATH_NOT_FOUND);
        throw std::system_error(win::GenericError(error), std::generic_category(),
                                win::PathUtf8(DownloadsFolder()) + ": " + win::ErrorText(error));
    }
    return folder;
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
