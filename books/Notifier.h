// Desktop notifications as the catalogue and the copy run present them; the
// main window presents them through the desktop, tests record them.
#pragma once

#include <QString>

class INotifier
{
public:
    virtual ~INotifier() = default;
    // Presents one notification, without repetition. AAlertAction is the
    // action identifier handed back on activation ("RESTOREAPP"), or empty.
    virtual void doShowNotification(const QString &ATitle, const QString &ABody,
                                    const QString &AAlertAction = QString()) = 0;
};
