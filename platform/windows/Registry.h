// Small helpers over the registry API shared by the key store and the
// start-at-log-in entries. Key paths are UTF-8 with "\" between names.
#pragma once

#include "Win32.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::win {

// The key path without leading, trailing or doubled separators; "/" is no
// separator in the registry and stays.
std::wstring KeyPath(const std::string &key);

// Opens key below root; nothing when it is missing or cannot be opened.
std::optional<UniqueKey> OpenKey(HKEY root, const std::wstring &path, REGSAM access);

// Reads the string value name ("" for the default value) of an open key.
std::optional<std::wstring> ReadStringValue(HKEY key, const std::wstring &name);

std::vector<std::wstring> SubKeys(HKEY key);
std::vector<std::wstring> Values(HKEY key);

} // namespace platform::win
