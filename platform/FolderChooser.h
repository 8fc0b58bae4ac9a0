// The desktop's own folder chooser, where the desktop offers one to every
// program, so that the user meets the chooser (and the screen reader's way
// through it) of the rest of the desktop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

struct FolderChoice
{
    enum class Outcome {
        Chosen,    // `folder` holds the folder
        Cancelled, // the user closed the chooser without a folder
        NoChooser, // the desktop has no chooser to offer: the caller shows its own
    };
    Outcome outcome = Outcome::NoChooser;
    std::filesystem::path folder;
};

// Lets the user choose a folder in the desktop's chooser, titled `title`
// (UTF-8), opening in `start` when that is a folder, kept above the window
// `parentWindow` (the window system's id, 0 for none). Runs the caller's
// events until the user has chosen.
// Linux: the XDG desktop portal on the session bus (DBUS_SESSION_BUS_ADDRESS
// read at every call): FileChooser.OpenFile with "directory" (version 3 and
// later), modal, the answer from the request's Response signal; NoChooser
// when no portal answers within 2 s or it is older, Cancelled when the
// portal ends before it answers.
// Windows: NoChooser; Qt's own call shows the shell's chooser there.
FolderChoice ChooseFolderOnDesktop(const std::string &title, const std::filesystem::path &start,
                                   std::uintptr_t parentWindow);

} // namespace platform
