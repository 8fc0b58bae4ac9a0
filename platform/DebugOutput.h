// The developer-facing debugger output that the logging library's debug
// sink writes each log line to.
#pragma once

#include <string_view>

namespace platform {

// Writes one line (UTF-8, without line terminator) to the debugger output.
// On Linux this is standard error, and only while the environment variable
// TELLMO_DEBUG_OUTPUT is 1 at the first call; otherwise nothing is written.
void DebugOutput(std::string_view line);

} // namespace platform
