/*
 * Turns a title, a text and an action identifier into a desktop notification, and passes what the
 * service reports back on as signals. Showing one gives it a fresh name and a fire date, hands its
 * texts to the service and then emits Presented with the full record. The two handlers set in the
 * constructor translate the service's UTF-8 strings back into a TNotification.
 */
#include "NotificationCenter.h"

#include "AppConstants.h"
#include "Notifications.h"
#include "ShellTexts.h"

#include <QUuid>

namespace {

platform::NotificationOptions serviceOptions()
{
    platform::NotificationOptions options;
    options.applicationName = APP_TITLE.toStdString();
    options.iconName = APP_DESKTOP_NAME.toStdString();
    options.desktopEntry = APP_DESKTOP_NAME.toStdString();
    return options;
}

QString newName()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

} // namespace

TNotificationCenter::TNotificationCenter(QObject *AParent)
    : QObject(AParent)
    , FClock([] { return QDateTime::currentDateTime(); })
    , FService(std::make_unique<platform::NotificationService>(serviceOptions()))
{
    // Only AlertAction is filled in, so a receiver has to tell activations apart by that
    // identifier.
    FService->SetActivationHandler([this](const std::string &AAction) {
        TNotification activated;
        activated.AlertAction = QString::fromStdString(AAction);
        emit ReceiveLocalNotification(activated);
    });
    FService->SetFallbackHandler([this](const platform::DesktopNotification &ANotification) {
        TNotification elsewhere;
        elsewhere.Title = QString::fromStdString(ANotification.title);
        elsewhere.AlertBody = QString::fromStdString(ANotification.body);
        elsewhere.AlertAction = QString::fromStdString(ANotification.action);
        elsewhere.FireDate = FClock();
        emit PresentElsewhere(elsewhere);
    });
}

TNotificationCenter::~TNotificationCenter() = default;

// An identifier without a text of its own is returned unchanged as its label; an empty one gives
// an empty label.
QString TNotificationCenter::ActionLabel(const QString &AAlertAction)
{
    if (AAlertAction == RESTORE_APP_NOTIFICATION)
        return ShellTexts::ShowApplication();
    if (AAlertAction == DOWNLOAD_UPDATE_NOTIFICATION)
        return ShellTexts::DownloadUpdate();
    return AAlertAction;
}

void TNotificationCenter::doShowNotification(const QString &ATitle, const QString &ABody, const QString &AAlertAction)
{
    doShowNotification(ATitle, ABody, AAlertAction, TRepeatInterval::None);
}

void TNotificationCenter::doShowNotification(const QString &ATitle, const QString &ABody, const QString &AAlertAction,
                                             TRepeatInterval ARepeatInterval)
{
    const QDateTime now = FClock();
    TNotification notification;
    notification.Name = newName();
    notification.Title = ATitle;
    notification.AlertBody = ABody;
    notification.AlertAction = AAlertAction;
    notification.RepeatInterval = ARepeatInterval;
    // Notifications that follow each other closely carry a later fire date.
    const bool spaced = !FLastNotification.isValid() || FLastNotification.secsTo(now) >= FireDateSpacingSeconds;
    // The gap is measured from the previous call, not from its fire date: a third call in quick
    // succession gets now plus one spacing, not two. A clock set back gives a negative gap, which
    // counts as close.
    notification.FireDate = spaced ? now : now.addMSecs(FireDateSpacingSeconds * 1000);

    // The service is handed neither the fire date nor the repeat interval; those travel with
    // Presented.
    FService->Present({ATitle.toStdString(), ABody.toStdString(), AAlertAction.toStdString(),
                       ActionLabel(AAlertAction).toStdString()});
    FLastNotification = now;
    emit Presented(notification);
}

void TNotificationCenter::CancelAll()
{
    FService->CloseAll();
}
