// What the program does when the user activates one of its notifications.
#pragma once

#include "NotificationCenter.h"

#include <functional>

class TNotificationReceiver
{
public:
    // ARestoreApp brings the program's window back from the tray and to the
    // front.
    explicit TNotificationReceiver(std::function<void()> ARestoreApp);

    // "RESTOREAPP" restores the window; "DOWNLOADUPDATE" opens the maker's
    // web site in the default browser; any other action (compared exactly),
    // or none, does nothing.
    void NotificationCenterReceiveLocalNotification(const TNotification &ANotification) const;

private:
    std::function<void()> FRestoreApp;
};
