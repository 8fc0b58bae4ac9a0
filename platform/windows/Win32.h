// Helpers shared by the Windows backend: UTF-8 <-> UTF-16 at the Win32
// boundary, an owning HANDLE, and the system's text for an error code.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace platform::win {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);
std::string PathUtf8(const std::filesystem::path &path);

// The full path of the running executable (GetModuleFileNameW).
std::filesystem::path RunningExecutable();

// The system's text for a Win32 error code, without the closing line break.
std::string ErrorText(DWORD error);

// The closest generic (errno) code for a Win32 error code.
int GenericError(DWORD error);

// A kernel HANDLE closed when the object goes. Both null and
// INVALID_HANDLE_VALUE count as "no handle".
class UniqueHandle
{
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle)
        : m_handle(handle)
    {
    }
    UniqueHandle(UniqueHandle &&other) noexcept
        : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE))
    {
    }
    UniqueHandle &operator=(UniqueHandle &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_handle, INVALID_HANDLE_VALUE));
        return *this;
    }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (*this)
            ::CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// A registry key closed when the object goes.
class UniqueKey
{
public:
    UniqueKey() = default;
    UniqueKey(UniqueKey &&other) noexcept
        : m_key(std::exchange(other.m_key, nullptr))
    {
    }
    UniqueKey(const UniqueKey &) = delete;
    UniqueKey &operator=(const UniqueKey &) = delete;
    UniqueKey &operator=(UniqueKey &&) = delete;
    ~UniqueKey()
    {
        if (m_key)
            ::RegCloseKey(m_key);
    }
    HKEY get() const { return m_key; }
    HKEY *put() { return &m_key; }

private:
    HKEY m_key = nullptr;
};

// FILETIME (100 ns since 1601) as one number.
inline std::uint64_t FileTimeTicks(const FILETIME &time)
{
    return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace platform::win
