// Legacy text encodings that book files may hold and that the XML library of
// the Windows build cannot read on its own, by their Windows code page
// number (932 Shift_JIS, 20932 EUC-JP, 949 EUC-KR, 936 GBK, 950 Big5,
// 20866 KOI8-R, 21866 KOI8-U, 28591.. ISO-8859-n, 1250..1258 windows-125x).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Text decoded from the start of a byte sequence, and how many of its bytes
// that took.
struct DecodedText
{
    std::u16string text;
    std::size_t read = 0;
};

// Whether the system can decode the code page.
bool HasCodePage(unsigned codePage);

// Decodes the whole characters at the start of bytes in the code page: a
// character cut off at the end (the lead byte of a pair alone) is left
// unread, for the caller to hand over again with the bytes that follow. A
// byte sequence that is no character of the code page becomes U+FFFD
// (Linux, iconv under the code page's name) or the code page's default
// character (Windows, MultiByteToWideChar). Nothing is read from a code page
// the system lacks.
DecodedText DecodeCodePage(unsigned codePage, std::string_view bytes);

// Shift_JIS as Windows reads it (code page 932) to UTF-16, every byte of it:
// a lead byte without its second byte at the end becomes U+FFFD.
inline std::u16string DecodeShiftJis(std::string_view bytes)
{
    DecodedText decoded = DecodeCodePage(932, bytes);
    if (decoded.read < bytes.size())
        decoded.text.push_back(u'\uFFFD');
    return decoded.text;
}

} // namespace platform
