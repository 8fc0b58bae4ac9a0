// The user's well-known folders, as the operating system names them.
#pragma once

#include <filesystem>

namespace platform {

// The user's download folder: the Downloads known folder on Windows; on
// Linux $XDG_DOWNLOAD_DIR when it is an absolute path or starts with
// "$HOME/", else the XDG "DOWNLOAD" user dir of user-dirs.dirs when that is
// absolute, else ~/Downloads. The folder need not exist.
std::filesystem::path DownloadsFolder();

// Makes the user's download folder, and any missing folder above it, as the
// user with the system's default permissions (the shell's own folder with
// its settings on Windows), and returns it; an existing folder is left as it
// is. Throws std::system_error with a generic (errno) code and the path in
// what() when it cannot be made, e.g. a file stands in its way.
std::filesystem::path CreateDownloadsFolder();

// The user's documents folder (XDG "DOCUMENTS" user dir on Linux).
std::filesystem::path DocumentsFolder();

// The per-user folder for local application data: %LOCALAPPDATA% on Windows
// (the known folder when unset), $XDG_DATA_HOME (by default ~/.local/share)
// on Linux. Callers join the same relative paths onto it on
// every system, e.g. "Vantor AB/Tellmo".
std::filesystem::path LocalAppDataFolder();

} // namespace platform
