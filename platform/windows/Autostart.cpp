// Start at log-in is a value of the per-user Run key, named after the title
// and holding the command line. Explorer's switch that turns an entry off
// (Task Manager, Settings > Apps > Startup) is a binary value of the same
// name under StartupApproved\Run whose first byte is odd while it is off.
#include "Autostart.h"

#include "Registry.h"

namespace platform {
namespace {

const wchar_t *const runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t *const approvedKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

std::optional<win::UniqueKey> openRun(REGSAM access)
{
    return win::OpenKey(HKEY_CURRENT_USER, runKey, access);
}

// Registry calls return their error code instead of setting GetLastError, so the status is handed
// in.
[[noreturn]] void fail(const std::string &what, LSTATUS status)
{
    throw AutostartError(what + ": " + win::ErrorText(DWORD(status)));
}

// An entry with no value under StartupApproved counts as on, so deleting the value turns it on.
// The result is ignored, since a value that is not there is already the wanted state.
void removeSwitch(const std::wstring &name)
{
    if (const auto approved = win::OpenKey(HKEY_CURRENT_USER, approvedKey, KEY_SET_VALUE))
        ::RegDeleteValueW(approved->get(), name.c_str());
}

} // namespace

// Entries live in the registry here, so there is no folder or file to name and both functions
// return an empty path.
std::filesystem::path AutostartFolder()
{
    return {};
}

std::filesystem::path AutostartFile(const std::string &)
{
    return {};
}

bool AutostartEntryExists(const std::string &title)
{
    const auto run = openRun(KEY_QUERY_VALUE);
    // With every output pointer null, the query only tests that the value exists. An empty value
    // therefore counts as an entry here, although AutostartCommand returns nothing for it.
    return run
           && ::RegQueryValueExW(run->get(), win::Wide(title).c_str(), nullptr, nullptr, nullptr, nullptr)
                  == ERROR_SUCCESS;
}

std::optional<std::string> AutostartCommand(const std::string &title)
{
    const auto run = openRun(KEY_QUERY_VALUE);
    if (!run)
        return std::nullopt;
    const auto value = win::ReadStringValue(run->get(), win::Wide(title));
    if (!value || value->empty())
        return std::nullopt;
    return win::Utf8(*value);
}

void WriteAutostartEntry(const std::string &title, const std::filesystem::path &executable,
                         const std::string &parameters, AutostartSwitches switches)
{
    win::UniqueKey run;
    // Opens the key, or creates it when the user has none yet.
    LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, runKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                       nullptr, run.put(), nullptr);
    if (status != ERROR_SUCCESS)
        fail("Run", status);
    // The quotes hold a path with spaces together: C:\My Apps\t.exe with --tray gives "C:\My
    // Apps\t.exe" --tray. The size passed below is in bytes and includes the closing zero.
    const std::wstring command = L"\"" + executable.native() + L"\" " + win::Wide(parameters);
    const std::wstring name = win::Wide(title);
    status = ::RegSetValueExW(run.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(command.c_str()),
                              DWORD((command.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS)
        fail(title, status);
    // Comes last, so a failed write leaves the user's switch as it was.
    if (switches == AutostartSwitches::TurnOn)
        removeSwitch(name);
}

bool AutostartEntrySwitchedOff(const std::string &title)
{
    if (!AutostartEntryExists(title))
        return false;
    const auto approved = win::OpenKey(HKEY_CURRENT_USER, approvedKey, KEY_QUERY_VALUE);
    if (!approved)
        return false;
    BYTE data[12] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    if (::RegQueryValueExW(approved->get(), win::Wide(title).c_str(), nullptr, &type, data, &size) != ERROR_SUCCESS
        || type != REG_BINARY || size == 0)
        return false;
    // Only the lowest bit counts: 3 & 1 is 1, switched off; 2 & 1 is 0, still on.
    return (data[0] & 1) != 0;
}

void RemoveAutostartEntry(const std::string &title)
{
    const auto run = openRun(KEY_SET_VALUE);
    if (!run)
        return;
    // A value that is already gone counts as removed.
    const LSTATUS status = ::RegDeleteValueW(run->get(), win::Wide(title).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        fail(title, status);
}

} // namespace platform
