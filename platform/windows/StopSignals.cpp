// Ctrl+C, Ctrl+Break and closing the console window raise the flag instead
// of ending the process.
#include "StopSignals.h"

#include "Win32.h"

namespace platform {
namespace {

std::atomic<bool> stopRequested{false};

BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        stopRequested = true;
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

const std::atomic<bool> &WatchStopSignals()
{
    static const bool installed = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
    (void)installed;
    return stopRequested;
}

} // namespace platform
