// The key store on both registry roots, and start at log-in in the Run key
// with Explorer's switch that turns an entry off.
#include "Check.h"
#include "Fixture.h"

#include "Autostart.h"
#include "KeyStore.h"

#include <windows.h>

#include <algorithm>

namespace {

// Two levels below Software, with letters outside ASCII so that the conversion of key names is
// exercised. Cleaning up deletes the upper level.
const std::string testKey = "Software\\Tellmo test\\Nyckelförråd";

std::string keyFor(platform::KeyRoot root)
{
    return root == platform::KeyRoot::CurrentUser ? "HKCU" : "HKLM";
}

// Compares exactly, so a listed name must have kept the case it was written with.
bool contains(const std::vector<std::string> &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

const wchar_t *const approvedRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Writes the switch through the registry API itself, independently of the code being tested. The
// key is created if it is missing, and the value has the same name as the entry in the Run key.
void setSwitch(const std::wstring &title, BYTE first)
{
    HKEY key = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, approvedRun, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    // The remaining eleven bytes become zero; only the first varies between the rows.
    const BYTE data[12] = {first};
    ::RegSetValueExW(key, title.c_str(), 0, REG_BINARY, data, sizeof data);
    ::RegCloseKey(key);
}

} // namespace

TEST_CASE(keystore_values_and_keys_on_both_roots)
{
    // The second round writes below HKEY_LOCAL_MACHINE, which normally takes administrator rights
    // on Windows.
    for (const platform::KeyRoot root : {platform::KeyRoot::CurrentUser, platform::KeyRoot::LocalMachine}) {
        check::Row scope(keyFor(root));
        platform::KeyStore store(root);
        // Clears what an interrupted run may have left. The result is ignored, since the key is
        // usually absent and deletion then returns false.
        store.DeleteKey("Software\\Tellmo test");
        CHECK(!store.KeyExists(testKey));
        CHECK(!store.ReadString(testKey, "Mapp").has_value());

        CHECK(store.WriteString(testKey, "Mapp", "C:\\Användare\\Åsa\\Talböcker"));
        CHECK(store.WriteString(testKey, "", "standard"));
        CHECK(store.WriteString(testKey, "Tom", ""));
        CHECK(store.KeyExists(testKey));
        // The fallback "?" keeps a missing value apart from one that is present but empty, here
        // and in the reads below.
        CHECK_EQ(store.ReadString(testKey, "Mapp").value_or("?"), std::string("C:\\Användare\\Åsa\\Talböcker"));
        // Names without regard to case, the default value, an empty value.
        CHECK_EQ(store.ReadString("\\software\\TELLMO TEST\\nyckelFÖRRÅD\\", "MAPP").value_or("?"),
                 std::string("C:\\Användare\\Åsa\\Talböcker"));
        CHECK_EQ(store.ReadString(testKey, "").value_or("?"), std::string("standard"));
        CHECK_EQ(store.ReadString(testKey, "Tom").value_or("?"), std::string());
        CHECK(store.ValueExists(testKey, "Tom"));
        const auto values = store.ValueNames(testKey);
        CHECK(contains(values, "Mapp") && contains(values, "Tom"));

        CHECK(store.CreateKey(testKey + "\\Under"));
        CHECK(contains(store.SubKeyNames(testKey), "Under"));
        CHECK(store.DeleteValue(testKey, "Mapp"));
        // The second deletion finds nothing and must say so by returning false.
        CHECK(!store.DeleteValue(testKey, "Mapp"));
        CHECK(!store.ValueExists(testKey, "Mapp"));

        // Deleting the upper key takes testKey and its subkey Under along, although neither was
        // emptied first.
        CHECK(store.DeleteKey("Software\\Tellmo test"));
        CHECK(!store.KeyExists(testKey));
        CHECK(!store.DeleteKey("Software\\Tellmo test"));
        CHECK(!store.DeleteKey(""));
        CHECK(store.KeyExists(""));
    }
}

TEST_CASE(autostart_entry_in_the_run_key)
{
    const std::string title = "Tellmo test autostart";
    // Removes an entry left by an earlier run, so that the checks for absence start from a known
    // state.
    platform::RemoveAutostartEntry(title);
    CHECK(!platform::AutostartEntryExists(title));
    CHECK(!platform::AutostartCommand(title).has_value());
    // Removing what is not there is no error.
    platform::RemoveAutostartEntry(title);

    platform::WriteAutostartEntry(title, "C:\\Program Files\\Tellmo\\Tellmo Vuzoruzize.exe", "/minimized /kort=E:");
    CHECK(platform::AutostartEntryExists(title));
    // The program path is put in quotes because it contains spaces; without them Windows could not
    // tell where the path ends and the arguments begin. The arguments follow unchanged after one
    // space.
    CHECK_EQ(platform::AutostartCommand(title).value_or("?"),
             std::string("\"C:\\Program Files\\Tellmo\\Tellmo Vuzoruzize.exe\" /minimized /kort=E:"));

    HKEY run = nullptr;
    CHECK(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ, &run)
          == ERROR_SUCCESS);
    if (run) {
        DWORD type = 0;
        // With no buffer given, the call only reports whether the value exists and what type it
        // has.
        CHECK(::RegQueryValueExW(run, L"Tellmo test autostart", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS);
        CHECK_EQ(type, DWORD(REG_SZ));
        ::RegCloseKey(run);
    }

    platform::RemoveAutostartEntry(title);
    CHECK(!platform::AutostartEntryExists(title));
}

TEST_CASE(autostart_switched_off_by_the_user)
{
    const std::string title = "Tellmo test switch";
    // Must spell the same name as title: setSwitch() takes the wide form, the platform functions
    // the narrow one.
    const std::wstring wideTitle = L"Tellmo test switch";
    platform::WriteAutostartEntry(title, "C:\\t.exe", "");
    // In these rows the lowest bit decides: 0x02 and 0x06 are even and mean on, 0x03 and 0x07 are
    // odd and mean off.
    const std::pair<BYTE, bool> rows[] = {{0x02, false}, {0x03, true}, {0x06, false}, {0x07, true}};
    for (const auto &[first, off] : rows) {
        check::Row scope("first byte " + std::to_string(first));
        setSwitch(wideTitle, first);
        CHECK_EQ(platform::AutostartEntrySwitchedOff(title), off);
    }
    setSwitch(wideTitle, 0x03);
    // Rewriting the entry with Keep must respect the user's choice; only TurnOn, below, may undo
    // it.
    platform::WriteAutostartEntry(title, "C:\\t.exe", "", platform::AutostartSwitches::Keep);
    CHECK(platform::AutostartEntrySwitchedOff(title));
    platform::WriteAutostartEntry(title, "C:\\t.exe", "", platform::AutostartSwitches::TurnOn);
    CHECK(!platform::AutostartEntrySwitchedOff(title));
    platform::RemoveAutostartEntry(title);
    CHECK(!platform::AutostartEntrySwitchedOff(title));
}
