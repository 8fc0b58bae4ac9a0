/*
 * Asks Windows for the current user's and the computer's name and returns them as UTF-8, or empty
 * when the call fails.
 */
#include "Identity.h"

#include "Win32.h"

namespace platform {

std::string UserName()
{
    wchar_t name[257] = {};
    DWORD size = DWORD(std::size(name));
    return ::GetUserNameW(name, &size) ? win::Utf8(name) : std::string();
}

std::string ComputerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = DWORD(std::size(name));
    return ::GetComputerNameW(name, &size) ? win::Utf8(name) : std::string();
}

} // namespace platform
