// Stopping a command-line run cleanly: SIGINT and SIGTERM (Ctrl+C, a
// service manager's stop) raise a flag instead of ending the process, so
// the run can stop between two files and tidy up.
#pragma once

#include <atomic>

namespace platform {

// Installs the handlers (once) and returns the flag they raise.
const std::atomic<bool> &WatchStopSignals();

} // namespace platform
