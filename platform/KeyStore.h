// A tree of keyed string values standing in for the Windows registry.
//
// Keys are paths of names separated by "\" (a leading "\" is allowed and
// ignored); key and value names compare without regard to case and keep the
// spelling they were created with. The value named "" is a key's default
// value. Each root lives in one file in a folder of its own:
//   per-user    $TELLMO_KEYSTORE_USER_DIR, else <LocalAppDataFolder>/tellmo
//   per-machine $TELLMO_KEYSTORE_MACHINE_DIR, else /var/lib/tellmo
// and is rewritten atomically under a lock file at every change. Changes that
// cannot be written (no right to write the folder, as when an ordinary user
// changes the per-machine root) fail with false and leave the store as it was.
// A store file that exists but cannot be read raises KeyStoreError, for reads
// and changes alike; it is never overwritten.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

enum class KeyRoot { CurrentUser, LocalMachine };

// The store file exists but cannot be read as a key store.
class KeyStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The folder that holds the root's file, and the file itself.
std::filesystem::path KeyStoreFolder(KeyRoot root);
std::filesystem::path KeyStoreFile(KeyRoot root);

class KeyStore
{
public:
    explicit KeyStore(KeyRoot root);

    KeyRoot root() const { return m_root; }

    // The root key ("" or "\") always exists.
    bool KeyExists(const std::string &key) const;
    // Creates the key and any missing parents; true when it exists afterwards.
    bool CreateKey(const std::string &key);
    // Deletes the key with everything below it; false when it did not exist,
    // for the root key, or when the change cannot be written.
    bool DeleteKey(const std::string &key);
    std::vector<std::string> SubKeyNames(const std::string &key) const;

    bool ValueExists(const std::string &key, const std::string &name) const;
    std::optional<std::string> ReadString(const std::string &key, const std::string &name) const;
    // Creates the key when missing.
    bool WriteString(const std::string &key, const std::string &name, const std::string &value);
    // False when the value did not exist or the change cannot be written.
    bool DeleteValue(const std::string &key, const std::string &name);
    std::vector<std::string> ValueNames(const std::string &key) const;

private:
    KeyRoot m_root;
};

} // namespace platform
