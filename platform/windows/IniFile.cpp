// The system's profile calls: WritePrivateProfileStringW edits the one line
// in place and keeps the rest of the file.
#include "IniFile.h"

#include "Win32.h"

namespace platform {
namespace {

// A line break would end the entry early and turn the rest into a line of its own.
void checkPart(const std::string &part, const char *what)
{
    if (part.find_first_of("\r\n") != std::string::npos)
        throw IniFileError(std::string("Radbrytning i INI-filens ") + what);
}

} // namespace

// Everything is checked before the system call, so a refused entry leaves the file untouched. An
// empty value is stored as such: the call deletes a key only for a null pointer.
void WriteIniString(const std::filesystem::path &path, const std::string &section, const std::string &key,
                    const std::string &value)
{
    checkPart(section, "avsnitt");
    checkPart(key, "nyckel");
    checkPart(value, "värde");
    // The first '=' ends a key and a leading '[' starts a section, so such a key could not be read
    // back.
    if (key.empty() || key.find('=') != std::string::npos || key.front() == '[')
        throw IniFileError("Ogiltig nyckel i INI-fil: " + key);
    if (section.find(']') != std::string::npos)
        throw IniFileError("Ogiltigt avsnitt i INI-fil: " + section);
    if (!::WritePrivateProfileStringW(win::Wide(section).c_str(), win::Wide(key).c_str(), win::Wide(value).c_str(),
                                      path.c_str()))
        throw IniFileError(win::PathUtf8(path) + ": " + win::ErrorText(::GetLastError()));
}

std::string ReadIniString(const std::filesystem::path &path, const std::string &section, const std::string &key,
                          const std::string &fallback)
{
    // A marker no real value holds tells a missing key from an empty one.
    const std::wstring missing = L"\x1f\x1e";
    std::wstring buffer(4096, L'\0');
    for (;;) {
        const DWORD length = ::GetPrivateProfileStringW(win::Wide(section).c_str(), win::Wide(key).c_str(),
                                                        missing.c_str(), buffer.data(), DWORD(buffer.size()),
                                                        path.c_str());
        // A value cut short returns the buffer's size less one: 4095 for 4096. The buffer then
        // doubles and the read is repeated, also for a value that just fitted.
        if (length + 1 < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.assign(buffer.size() * 2, L'\0');
    }
    return buffer == missing ? fallback : win::Utf8(buffer);
}

} // namespace platform
