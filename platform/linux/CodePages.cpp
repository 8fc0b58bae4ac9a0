// Code page 932 through glibc's iconv ("CP932").
#include "CodePages.h"

#include <cerrno>
#include <iconv.h>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace platform {
namespace {

struct IconvCloser
{
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using UniqueIconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

} // namespace

std::u16string DecodeShiftJis(std::string_view bytes)
{
    // Naming the byte order keeps iconv from putting a byte order mark in front of the text.
    const UniqueIconv cd(iconv_open("UTF-16LE", "CP932"));
    if (cd.get() == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv has no CP932");
    std::u16string result;
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    // Each round yields at most 256 units. E2BIG merely means the buffer is full: in and inLeft
    // have moved on, and the next round continues there.
    while (inLeft > 0) {
        char16_t buffer[256];
        char *out = reinterpret_cast<char *>(buffer);
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(cd.get(), &in, &inLeft, &out, &outLeft);
        // Appended before the error is looked at, so text ahead of a bad byte survives: "A"
        // followed by a lone lead byte 0x82 gives "A" and U+FFFD.
        result.append(buffer, (sizeof buffer - outLeft) / sizeof(char16_t));
        if (done == std::size_t(-1) && errno != E2BIG) {
            // Not a character (EILSEQ) or cut off at the end (EINVAL).
            result.push_back(u'\uFFFD');
            ++in;
            --inLeft;
        }
    }
    return result;
}

} // namespace platform
