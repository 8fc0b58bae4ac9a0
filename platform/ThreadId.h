// The operating system's identifier of the calling thread, as shown by the
// system's own tools (a small number, unlike a pthread handle).
#pragma once

#include <cstdint>

namespace platform {

std::uint64_t CurrentThreadId();

} // namespace platform
