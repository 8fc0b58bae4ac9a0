/*
 * Normalizes key paths, opens keys and reads string values and names from open ones. OpenKey hands
 * back an owning UniqueKey, while the readers take the raw HKEY, so the owner must outlive those
 * calls. Failures show as nullopt or as a list that ends early, without the error code.
 */
#include "Registry.h"

#include <iterator>

namespace platform::win {

std::wstring KeyPath(const std::string &key)
{
    std::wstring out;
    for (const wchar_t c : Wide(key)) {
        // Skips a separator at the start or after another one: "\A\\B\" becomes "A\B\" here, and
        // the loop below takes off the last one.
        if (c == L'\\' && (out.empty() || out.back() == L'\\'))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == L'\\')
        out.pop_back();
    return out;
}

std::optional<UniqueKey> OpenKey(HKEY root, const std::wstring &path, REGSAM access)
{
    UniqueKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, access, key.put()) != ERROR_SUCCESS)
        return std::nullopt;
    return key;
}

std::optional<std::wstring> ReadStringValue(HKEY key, const std::wstring &name)
{
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // One character more than reported: "abc" stored with its NUL is 8 bytes, so 5 characters are
    // reserved. A value that outgrows this between the two calls gives nullopt.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = DWORD(value.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(value.data()), &bytes)
        != ERROR_SUCCESS)
        return std::nullopt;
    value.resize(bytes / sizeof(wchar_t));
    // The stored text may or may not carry its closing NUL.
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    return value;
}

std::vector<std::wstring> SubKeys(HKEY key)
{
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        // The call overwrites length with the name's length, so the capacity is set anew each
        // round. Key names have at most 255 characters, plus the NUL.
        DWORD length = DWORD(std::size(name));
        if (::RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

std::vector<std::wstring> Values(HKEY key)
{
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        // Value names may have up to 16383 characters, far more than key names.
        wchar_t name[16384] = {};
        DWORD length = DWORD(std::size(name));
        if (::RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

} // namespace platform::win
