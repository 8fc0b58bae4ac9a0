// Start at log-in: one entry per title holding the command line that the
// desktop runs when the user logs in (XDG autostart .desktop files on Linux).
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// The entries' folder cannot be opened, read or written.
class AutostartError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The folder holding the entries ($XDG_CONFIG_HOME/autostart).
std::filesystem::path AutostartFolder();

// The file of the entry called title.
std::filesystem::path AutostartFile(const std::string &title);

// True when an entry called title exists, whatever it holds. Throws
// AutostartError when the folder exists but cannot be read.
bool AutostartEntryExists(const std::string &title);

// The command line of the entry called title, as it was written; nothing
// when there is no entry or it holds no command. Throws AutostartError when
// the folder exists but cannot be read.
std::optional<std::string> AutostartCommand(const std::string &title);

// What writing an entry does with the switches by which the user turned it
// off on the desktop (Hidden=true, X-GNOME-Autostart-enabled=false and the
// same key of other desktops).
enum class AutostartSwitches {
    Keep,   // they stay as the user left them
    TurnOn, // they are removed, so the entry starts the program again
};

// Writes (or replaces) the entry called title with a command line made of an
// executable path and a parameter text: the path is quoted, one blank
// follows, then the parameters unchanged. An existing entry keeps every
// other line the user or the desktop added (comments, icons, translated
// names, the switches unless switches says TurnOn). Creates the folder when
// missing. Throws AutostartError when the folder or the entry cannot be
// written.
void WriteAutostartEntry(const std::string &title, const std::filesystem::path &executable,
                         const std::string &parameters, AutostartSwitches switches = AutostartSwitches::Keep);

// True when the entry called title exists and one of its switches turns it
// off. Throws AutostartError when the folder exists but cannot be read.
bool AutostartEntrySwitchedOff(const std::string &title);

// Removes the entry called title; an absent entry is no error. Throws
// AutostartError when the folder exists but cannot be written.
void RemoveAutostartEntry(const std::string &title);

} // namespace platform
