// Named locks as named mutexes in the session's namespace. The system
// removes the mutex with its last handle, so a crashed holder never blocks
// the next start, and the handle is not inherited by started programs.
#include "SingleInstance.h"

#include "Win32.h"

namespace platform {
namespace {

// "\" separates namespaces in object names: it is written as "/".
std::wstring mutexName(const std::string &name)
{
    std::wstring wide = win::Wide(name);
    for (wchar_t &c : wide)
        if (c == L'\\')
            c = L'/';
    return L"Local\\" + wide;
}

} // namespace

std::filesystem::path NamedLock::LockFile(const std::string &)
{
    return {};
}

NamedLock::NamedLock(const std::string &name)
{
    win::UniqueHandle mutex(::CreateMutexW(nullptr, TRUE, mutexName(name).c_str()));
    if (!mutex) {
        const DWORD error = ::GetLastError();
        // A name in use by another kind of object is held by someone else.
        if (error == ERROR_INVALID_HANDLE || error == ERROR_ACCESS_DENIED)
            m_alreadyExisted = true;
        else
            m_problem = name + ": " + win::ErrorText(error);
        return;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        m_alreadyExisted = true;
        return;
    }
    m_fd = reinterpret_cast<std::intptr_t>(mutex.release());
}

NamedLock::~NamedLock()
{
    Release();
}

void NamedLock::Release()
{
    if (m_fd >= 0) {
        HANDLE mutex = reinterpret_cast<HANDLE>(m_fd);
        ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
        m_fd = -1;
    }
}

} // namespace platform
