// Debugger output on Linux: standard error, when TELLMO_DEBUG_OUTPUT=1.
#include "DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

void DebugOutput(std::string_view line)
{
    static const bool enabled = [] {
        const char *value = std::getenv("TELLMO_DEBUG_OUTPUT");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    if (!enabled)
        return;
    std::string text(line);
    text += '\n';
    // One write per line, so that lines of several threads do not interleave.
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace platform
