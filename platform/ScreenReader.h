// A short sentence for the screen reader the user runs, raised through the
// system itself where the toolkit has no way to send one: the screen reader
// speaks it once, after what it is saying, and the keyboard focus stays.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class AnnouncementResult {
    Raised,     // handed to the system's accessibility layer
    NotOffered, // this system (or this version of it) has no such event
    Failed,     // the system refused it (no such window, an error)
};

// Raises AText (UTF-8) as a notification of the window whose native handle
// is AWindow. Never throws.
AnnouncementResult RaiseScreenReaderAnnouncement(std::uintptr_t AWindow, const std::string &AText);

} // namespace platform
