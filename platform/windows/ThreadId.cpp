/*
 * Returns the calling thread's system id, widened to 64 bits.
 */
#include "ThreadId.h"

#include "Win32.h"

namespace platform {

std::uint64_t CurrentThreadId()
{
    return ::GetCurrentThreadId();
}

} // namespace platform
