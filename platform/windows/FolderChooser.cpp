// No chooser of our own to ask for: Qt's static file-dialog call already
// shows the shell's folder chooser on Windows.
#include "FolderChooser.h"

namespace platform {

FolderChoice ChooseFolderOnDesktop(const std::string &, const std::filesystem::path &, std::uintptr_t)
{
    return {};
}

} // namespace platform
