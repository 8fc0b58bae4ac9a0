/*
 * Prints one line per call, when tracing is on.
 */
#include "StartupTrace.h"

#include <QDeadlineTimer>
#include <QtGlobal>

#include <cstdio>

namespace StartupTrace {

void Mark(const char *APhase)
{
    // Read once, at the first call; an empty value still counts as set.
    static const bool on = qEnvironmentVariableIsSet("TELLMO_STARTUP_TRACE");
    if (on)
        std::fprintf(stderr, "tellmo-startup %s %lld\n", APhase,
                     static_cast<long long>(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs()));
}

} // namespace StartupTrace
