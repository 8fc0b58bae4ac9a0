// Code page 932 through MultiByteToWideChar.
#include "CodePages.h"

#include "Win32.h"

namespace platform {

// Bytes the code page does not define are replaced rather than rejected, as flags are 0.
std::u16string DecodeShiftJis(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    // Without a buffer the call just counts UTF-16 units; zero on failure gives empty text.
    const int length = ::MultiByteToWideChar(932, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring wide(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(932, 0, bytes.data(), int(bytes.size()), wide.data(), length);
    return std::u16string(wide.begin(), wide.end());
}

} // namespace platform
