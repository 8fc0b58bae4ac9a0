// Writing one value of an INI (profile) file in place, keeping the rest.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

class IniFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Sets key to value in [section] of the file at path. Creates the file,
// the section (at the end) or the key (at the end of its section) when
// missing; section and key names match without regard to ASCII case; other
// sections, keys, comments and the file's line ends stay as they are.
// Throws IniFileError when the file cannot be read or written, and when a
// section, key or value holds a line break (it would change other lines) or
// a key holds '=' or starts with '['.
void WriteIniString(const std::filesystem::path &path, const std::string &section, const std::string &key,
                    const std::string &value);

// The value of key in [section], or fallback when either is missing.
std::string ReadIniString(const std::filesystem::path &path, const std::string &section, const std::string &key,
                          const std::string &fallback = {});

} // namespace platform
