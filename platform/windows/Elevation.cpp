// ShellExecuteExW with the verb "runas": the system asks the user for
// consent and starts the program with administrator rights.
#include "Elevation.h"

#include "Win32.h"

#include <shellapi.h>

namespace platform {
namespace {

// One argument quoted so that CommandLineToArgvW (and the C run-time)
// hands it back unchanged.
std::wstring quoted(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

} // namespace

void StartElevated(const std::filesystem::path &executable, const std::vector<std::string> &arguments)
{
    std::wstring parameters;
    for (const std::string &argument : arguments) {
        if (!parameters.empty())
            parameters += L' ';
        parameters += quoted(win::Wide(argument));
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = executable.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    // A declined consent prompt fails with ERROR_CANCELLED.
    if (!::ShellExecuteExW(&info))
        throw std::system_error(int(::GetLastError()), std::system_category(), win::PathUtf8(executable));
}

} // namespace platform
