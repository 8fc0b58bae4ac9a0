// ShellExecuteW does what Explorer does with the target: starts a program
// with its parameters, or opens a folder, document or address with the
// program registered for it.
#include "Shell.h"

#include "Win32.h"

#include <shellapi.h>

namespace platform {

bool ShellOpen(const std::string &target, const std::string &parameters, const std::filesystem::path &workFolder,
               bool show)
{
    if (target.empty())
        return false;
    std::error_code error;
    if (!workFolder.empty() && !std::filesystem::is_directory(workFolder, error))
        return false;
    const std::wstring file = win::Wide(target);
    const std::wstring arguments = win::Wide(parameters);
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", file.c_str(),
                                             arguments.empty() ? nullptr : arguments.c_str(),
                                             workFolder.empty() ? nullptr : workFolder.c_str(),
                                             show ? SW_SHOWNORMAL : SW_HIDE);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace platform
