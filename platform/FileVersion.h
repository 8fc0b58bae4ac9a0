// The four-part file version that our build embeds into each executable.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The file version of the executable at path, four decimal numbers joined by
// "." without leading zeros (e.g. "1.0.0.1"); empty when the file carries
// none or cannot be read. On Linux the version is an ELF note (owner
// "Tellmo", type 1) written by tellmo_platform_embed_version().
std::string FileVersion(const std::filesystem::path &path);

// The full path of the running executable.
std::filesystem::path ExecutableFile();

} // namespace platform
