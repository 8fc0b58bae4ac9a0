/*
 * Maps the action text of an activated notification to restoring the window or opening a web site.
 */
#include "NotificationReceiver.h"

#include "AppConstants.h"
#include "WebSites.h"
#include "rUtils.h"

TNotificationReceiver::TNotificationReceiver(std::function<void()> ARestoreApp)
    : FRestoreApp(std::move(ARestoreApp))
{
}

void TNotificationReceiver::NotificationCenterReceiveLocalNotification(const TNotification &ANotification) const
{
    if (ANotification.AlertAction == RESTORE_APP_NOTIFICATION) {
        // An empty function is allowed and makes the action do nothing; calling it would throw.
        if (FRestoreApp)
            FRestoreApp();
    } else if (ANotification.AlertAction == DOWNLOAD_UPDATE_NOTIFICATION) {
        TrUtils::Execute(TWebSites::URL_TELLMO());
    }
}
