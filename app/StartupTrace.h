// Start-up phases told on the standard error output, each with the
// monotonic clock's reading in nanoseconds, when TELLMO_STARTUP_TRACE is set:
// the start-up benchmark lines them up with the moment it started the
// program, to see which phase its time goes to.
#pragma once

namespace StartupTrace {

void Mark(const char *APhase);

} // namespace StartupTrace
