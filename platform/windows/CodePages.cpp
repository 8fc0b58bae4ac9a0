// Code pages through MultiByteToWideChar; the bytes of a character by the
// code page's lead bytes (IsDBCSLeadByteEx).
#include "CodePages.h"

#include "Win32.h"

namespace platform {

bool HasCodePage(unsigned codePage)
{
    return ::IsValidCodePage(codePage) != FALSE;
}

DecodedText DecodeCodePage(unsigned codePage, std::string_view bytes)
{
    DecodedText decoded;
    CPINFO info{};
    if (bytes.empty() || !::GetCPInfo(codePage, &info))
        return decoded;
    // The whole characters: a lead byte takes the byte after it.
    std::size_t whole = bytes.size();
    if (info.MaxCharSize > 1) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const bool lead = ::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[at])) != FALSE;
            if (lead && at + 1 == bytes.size())
                break;
            at += lead ? 2 : 1;
        }
        whole = at;
    }
    if (whole == 0)
        return decoded;
    const int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), int(whole), nullptr, 0);
    if (length <= 0)
        return decoded;
    std::wstring wide(std::size_t(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), int(whole), wide.data(), length);
    decoded.text.assign(wide.begin(), wide.end());
    decoded.read = whole;
    return decoded;
}

} // namespace platform
