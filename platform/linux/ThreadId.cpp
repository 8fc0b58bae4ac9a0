// The kernel's thread identifier (gettid).
#include "ThreadId.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

std::uint64_t CurrentThreadId()
{
    thread_local const auto id = static_cast<std::uint64_t>(::syscall(SYS_gettid));
    return id;
}

} // namespace platform
