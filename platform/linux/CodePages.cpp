// Code pages through glibc's iconv, under the names it knows them by.
#include "CodePages.h"

#include <cerrno>
#include <iconv.h>
#include <memory>
#include <string>
#include <type_traits>

namespace platform {
namespace {

struct IconvCloser
{
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using UniqueIconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// iconv's name of a Windows code page.
std::string iconvName(unsigned codePage)
{
    switch (codePage) {
    case 20932:
        return "EUC-JP";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 28603:
        return "ISO-8859-13";
    case 28605:
        return "ISO-8859-15";
    default:
        break;
    }
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

UniqueIconv openDecoder(unsigned codePage)
{
    iconv_t cd = iconv_open("UTF-16LE", iconvName(codePage).c_str());
    return UniqueIconv(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

} // namespace

bool HasCodePage(unsigned codePage)
{
    return openDecoder(codePage) != nullptr;
}

DecodedText DecodeCodePage(unsigned codePage, std::string_view bytes)
{
    DecodedText decoded;
    const UniqueIconv cd = openDecoder(codePage);
    if (!cd)
        return decoded;
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char16_t buffer[256];
        char *out = reinterpret_cast<char *>(buffer);
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(cd.get(), &in, &inLeft, &out, &outLeft);
        decoded.text.append(buffer, (sizeof buffer - outLeft) / sizeof(char16_t));
        if (done != std::size_t(-1) || errno == E2BIG)
            continue;
        if (errno == EINVAL)
            break; // a character cut off at the end: left unread
        // Not a character of the code page (EILSEQ).
        decoded.text.push_back(u'\uFFFD');
        ++in;
        --inLeft;
    }
    // A converter that holds the last character back for a combining mark
    // to follow (CP1258) gives it up now.
    char16_t held[8];
    char *out = reinterpret_cast<char *>(held);
    std::size_t outLeft = sizeof held;
    iconv(cd.get(), nullptr, nullptr, &out, &outLeft);
    decoded.text.append(held, (sizeof held - outLeft) / sizeof(char16_t));
    decoded.read = bytes.size() - inLeft;
    return decoded;
}

} // namespace platform
