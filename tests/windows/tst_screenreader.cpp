// The screen reader's notification event raised for a real window. Where
// the system lacks the event (Windows before 10 1709, Wine) the case is
// skipped and says so; a raised event cannot be heard here, only that the
// system took it.
#include "Check.h"

#include "ScreenReader.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// A plain window of the system's own "STATIC" class, destroyed with the object.
class TestWindow
{
public:
    TestWindow()
        : m_window(CreateWindowExW(0, L"STATIC", L"Tellmo", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr))
    {
    }
    ~TestWindow()
    {
        if (m_window)
            DestroyWindow(m_window);
    }
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    std::uintptr_t Handle() const { return reinterpret_cast<std::uintptr_t>(m_window); }

private:
    HWND m_window;
};

const char *Name(platform::AnnouncementResult result)
{
    switch (result) {
    case platform::AnnouncementResult::Raised:
        return "raised";
    case platform::AnnouncementResult::NotOffered:
        return "not offered";
    case platform::AnnouncementResult::Failed:
        return "failed";
    }
    return "?";
}

} // namespace

TEST_CASE(screen_reader_announcement_of_a_window)
{
    const TestWindow window;
    const DWORD windowError = window.Handle() ? 0 : GetLastError();
    const platform::AnnouncementResult result = platform::RaiseScreenReaderAnnouncement(
        window.Handle(), "Kopierar 3 böcker till minneskortet");
    std::fprintf(stderr, "  the notification event for a window: %s\n", Name(result));
    if (result == platform::AnnouncementResult::NotOffered)
        check::Skip("UIAutomationCore.dll offers no UiaRaiseNotificationEvent here (Wine lacks the event)");
    if (!window.Handle())
        check::Skip("no window can be made here (error " + std::to_string(windowError) + ", no desktop)");
    CHECK_EQ(std::string(Name(result)), std::string("raised"));
    // A handle of a window that is gone is refused, not raised.
    std::uintptr_t gone = 0;
    {
        const TestWindow closed;
        gone = closed.Handle();
    }
    CHECK_EQ(std::string(Name(platform::RaiseScreenReaderAnnouncement(gone, "Bok 1 av 3 klar"))),
             std::string("failed"));
}
