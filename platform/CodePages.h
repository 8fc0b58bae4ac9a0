// Legacy Japanese text that book files may hold and that the XML library of
// the Windows build cannot read on its own.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Shift_JIS as Windows reads it (code page 932) to UTF-16. A byte sequence
// that is no character of it becomes U+FFFD (Linux) or the system's default
// character (Windows).
std::u16string DecodeShiftJis(std::string_view bytes);

} // namespace platform
