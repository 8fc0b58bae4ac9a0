// The user's well-known folders, as the operating system names them.
#pragma once

#include <filesystem>

namespace platform {

// The user's download folder (XDG "DOWNLOAD" user dir on Linux).
std::filesystem::path DownloadsFolder();

// The user's documents folder (XDG "DOCUMENTS" user dir on Linux).
std::filesystem::path DocumentsFolder();

// The per-user folder for local application data: %LOCALAPPDATA% on Windows
// (the known folder when unset), $XDG_DATA_HOME (by default ~/.local/share)
// on Linux. Callers join the same relative paths onto it on
// every system, e.g. "Vantor AB/Tellmo".
std::filesystem::path LocalAppDataFolder();

} // namespace platform
