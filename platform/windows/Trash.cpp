// The recycle bin through SHFileOperationW with FOF_ALLOWUNDO, silently.
#include "Trash.h"

#include "Win32.h"

#include <shellapi.h>

namespace platform {

void MoveToTrash(const std::filesystem::path &path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || ::GetFileAttributesW(absolute.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw TrashError(win::ErrorText(ERROR_FILE_NOT_FOUND));
    // The list of names ends with an empty name.
    std::wstring from = absolute.native();
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    const int result = ::SHFileOperationW(&operation);
    if (result != 0)
        throw TrashError(win::ErrorText(DWORD(result)));
    if (operation.fAnyOperationsAborted)
        throw TrashError(win::ErrorText(ERROR_CANCELLED));
}

} // namespace platform
