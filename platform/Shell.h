// Opening folders, documents and addresses on the desktop, and starting
// programs.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Opens target the way the desktop opens it when the user asks:
// - an executable program (a path to an executable ELF file or "#!" script,
//   or a bare name found on PATH) is started with parameters, split like a
//   command line (quotes group, nothing else is interpreted), in workFolder;
// - anything else (a folder, a document, an address) is handed to the
//   desktop opener (xdg-open on Linux) as its one argument; a relative path
//   that exists in workFolder is made absolute first.
// Nothing passes through a shell. show false asks for no window: programs
// are started with their output discarded; the desktop opener cannot hide
// the window it opens. Returns whether the start succeeded (the opener's own
// outcome is not known).
bool ShellOpen(const std::string &target, const std::string &parameters, const std::filesystem::path &workFolder,
               bool show);

} // namespace platform
