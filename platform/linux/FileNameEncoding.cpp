/*
 * Rewrites a name byte by byte, turning a/b into a%2Fb and copying the bytes that need no escape
 * unchanged.
 */
#include "FileNameEncoding.h"

#include <cstdio>

namespace platform::detail {

std::string EncodeFileName(const std::string &name)
{
    std::string result;
    result.reserve(name.size());
    for (const char c : name) {
        // Unsigned, so that bytes from 0x80 up do not count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '%' || byte < 0x20 || byte == 0x7f) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned>(byte));
            result += escaped;
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace platform::detail
