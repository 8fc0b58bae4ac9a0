#include "StopSignals.h"

#include <signal.h>

namespace platform {
namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is raised inside a signal handler");

void raiseStop(int)
{
    g_stop.store(true);
}

} // namespace

const std::atomic<bool> &WatchStopSignals()
{
    static const bool installed = [] {
        struct sigaction action = {};
        action.sa_handler = raiseStop;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a write interrupted by the signal is retried by
        // the writer, and a wait returns early.
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
        return true;
    }();
    (void)installed;
    return g_stop;
}

} // namespace platform
