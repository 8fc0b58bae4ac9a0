// The key store is the registry itself: HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE, keys below them as given. Writing the machine root
// needs administrator rights, as on the real machine.
#include "KeyStore.h"

#include "Registry.h"

namespace platform {
namespace {

// Both results are predefined handles that are always open, so callers never close them.
HKEY rootKey(KeyRoot root)
{
    return root == KeyRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

std::vector<std::string> utf8(const std::vector<std::wstring> &names)
{
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const std::wstring &name : names)
        out.push_back(win::Utf8(name));
    return out;
}

} // namespace

// The registry has no folder or file to point to, so this and KeyStoreFile return an empty path
// for either root.
std::filesystem::path KeyStoreFolder(KeyRoot)
{
    return {};
}

std::filesystem::path KeyStoreFile(KeyRoot)
{
    return {};
}

// Only the root is kept. Each method opens the key it needs and closes it on return, so no handle
// or cached content is shared between calls.
KeyStore::KeyStore(KeyRoot root)
    : m_root(root)
{
}

// The test is whether the key opens for reading, so a key that exists but denies access also
// counts as missing.
bool KeyStore::KeyExists(const std::string &key) const
{
    return win::OpenKey(rootKey(m_root), win::KeyPath(key), KEY_READ).has_value();
}

// An existing key is simply opened, so the result is true for it as well. Missing parent keys are
// created along the way, and the key survives a restart.
bool KeyStore::CreateKey(const std::string &key)
{
    win::UniqueKey created;
    return ::RegCreateKeyExW(rootKey(m_root), win::KeyPath(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ,
                             nullptr, created.put(), nullptr)
           == ERROR_SUCCESS;
}

bool KeyStore::DeleteKey(const std::string &key)
{
    const std::wstring path = win::KeyPath(key);
    // An empty path would stand for the root itself, so it is refused before anything is deleted.
    // A missing key gives false.
    if (path.empty() || !KeyExists(key))
        return false;
    if (::RegDeleteTreeW(rootKey(m_root), path.c_str()) != ERROR_SUCCESS)
        return false;
    // RegDeleteTreeW with a subkey removes the key itself too; some versions
    // leave it, so it goes in a second step when still there.
    if (KeyExists(key))
        return ::RegDeleteKeyW(rootKey(m_root), path.c_str()) == ERROR_SUCCESS;
    return true;
}

std::vector<std::string> KeyStore::SubKeyNames(const std::string &key) const
{
    const auto open = win::OpenKey(rootKey(m_root), win::KeyPath(key), KEY_READ);
    return open ? utf8(win::SubKeys(open->get())) : std::vector<std::string>();
}

// With no type or data asked for, the query only tests presence, whatever the value's type. An
// empty name means the key's default value.
bool KeyStore::ValueExists(const std::string &key, const std::string &name) const
{
    const auto open = win::OpenKey(rootKey(m_root), win::KeyPath(key), KEY_READ);
    return open
           && ::RegQueryValueExW(open->get(), win::Wide(name).c_str(), nullptr, nullptr, nullptr, nullptr)
                  == ERROR_SUCCESS;
}

// A key that can't be opened and a value that can't be read both give nullopt; the caller can't
// tell them apart.
std::optional<std::string> KeyStore::ReadString(const std::string &key, const std::string &name) const
{
    const auto open = win::OpenKey(rootKey(m_root), win::KeyPath(key), KEY_READ);
    if (!open)
        return std::nullopt;
    const auto value = win::ReadStringValue(open->get(), win::Wide(name));
    if (!value)
        return std::nullopt;
    return win::Utf8(*value);
}

// The key is created when missing, so CreateKey need not be called first. An existing value of
// that name is replaced.
bool KeyStore::WriteString(const std::string &key, const std::string &name, const std::string &value)
{
    win::UniqueKey open;
    if (::RegCreateKeyExW(rootKey(m_root), win::KeyPath(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_SET_VALUE, nullptr, open.put(), nullptr)
        != ERROR_SUCCESS)
        return false;
    const std::wstring wide = win::Wide(value);
    // The size is in bytes and must include the ending null: "abc" is (3 + 1) * 2 = 8 bytes.
    return ::RegSetValueExW(open.get(), win::Wide(name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE *>(wide.c_str()), DWORD((wide.size() + 1) * sizeof(wchar_t)))
           == ERROR_SUCCESS;
}

// The key is opened, not created, so deleting from a missing key leaves no empty key behind and
// returns false, as does a missing value.
bool KeyStore::DeleteValue(const std::string &key, const std::string &name)
{
    const auto open = win::OpenKey(rootKey(m_root), win::KeyPath(key), KEY_SET_VALUE);
    return open && ::RegDeleteValueW(open->get(), win::Wide(name).c_str()) == ERROR_SUCCESS;
}

// An empty list can mean a key without values or one that didn't open; KeyExists tells them apart.
// SubKeyNames behaves the same way.
std::vector<std::string> KeyStore::ValueNames(const std::string &key) const
{
    const auto open = win::OpenKey(rootKey(m_root), win::KeyPath(key), KEY_READ);
    return open ? utf8(win::Values(open->get())) : std::vector<std::string>();
}

} // namespace platform
