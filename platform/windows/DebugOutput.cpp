// Each line goes to the debugger (DebugView, a debugger attached to the
// process) with OutputDebugStringW; without a debugger it costs next to
// nothing.
#include "DebugOutput.h"

#include "Win32.h"

namespace platform {

void DebugOutput(std::string_view line)
{
    std::wstring wide = win::Wide(line);
    wide += L"\r\n";
    ::OutputDebugStringW(wide.c_str());
}

} // namespace platform
