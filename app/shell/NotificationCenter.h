// The program's desktop notifications: each one filled in with its own name,
// its fire date and its action, presented through the desktop, handed back
// when the user activates it, and withdrawn when the program ends.
#pragma once

#include "Notifier.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class NotificationService;
}

enum class TRepeatInterval { None };

// A notification as the program fills it in before presenting it.
struct TNotification
{
    QString Name; // a new GUID's text: braces, upper-case digits
    QString Title;
    QString AlertBody;
    QString AlertAction; // handed back on activation; empty for none
    TRepeatInterval RepeatInterval = TRepeatInterval::None;
    QDateTime FireDate;
};
Q_DECLARE_METATYPE(TNotification)

class TNotificationCenter : public QObject, public INotifier
{
    Q_OBJECT

public:
    // Seconds that must pass after one notification before the next one
    // carries the time of its presentation as its fire date.
    static constexpr int FireDateSpacingSeconds = 20;

    explicit TNotificationCenter(QObject *AParent = nullptr);
    ~TNotificationCenter() override;

    // Presents one notification at once (see TNotification) and remembers
    // when. The desktop shows the title and body, and a button captioned
    // after the action.
    void doShowNotification(const QString &ATitle, const QString &ABody, const QString &AAlertAction,
                            TRepeatInterval ARepeatInterval);
    void doShowNotification(const QString &ATitle, const QString &ABody,
                            const QString &AAlertAction = QString()) override;

    // Withdraws every notification presented and still shown.
    void CancelAll();

    // When the last notification was presented; null until the first.
    QDateTime FLastNotification;

    // The clock of the fire-date rule (the local time by default).
    void setClock(std::function<QDateTime()> AClock) { FClock = std::move(AClock); }

    // The button caption of an action identifier.
    static QString ActionLabel(const QString &AAlertAction);

signals:
    // A notification was presented, as filled in (also one that the desktop
    // could not show).
    void Presented(const TNotification &ANotification);
    // The desktop could not present it; show it another way (the tray
    // icon's message).
    void PresentElsewhere(const TNotification &ANotification);
    // The user activated a notification of the program; only AlertAction is
    // known of it.
    void ReceiveLocalNotification(const TNotification &ANotification);

private:
    std::function<QDateTime()> FClock;
    std::unique_ptr<platform::NotificationService> FService;
};
