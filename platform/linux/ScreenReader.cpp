// On Linux the toolkit's own accessibility bridge (AT-SPI) carries every
// announcement; the system has nothing to add.
#include "ScreenReader.h"

namespace platform {

AnnouncementResult RaiseScreenReaderAnnouncement(std::uintptr_t, const std::string &)
{
    return AnnouncementResult::NotOffered;
}

} // namespace platform
