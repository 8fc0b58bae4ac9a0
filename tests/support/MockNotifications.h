// python3-dbusmock's notification daemon on a TPrivateBus: the calls it
// received, and the signals a desktop sends when the user acts on a
// notification.
#pragma once

#include "PrivateBus.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class TMockNotifications
{
public:
    // One Notify call as the daemon received it.
    struct Notify
    {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    // Starts the daemon on `bus` with the given capabilities (blank
    // separated); check isValid().
    explicit TMockNotifications(TPrivateBus &ABus, const QString &ACapabilities = QStringLiteral("body actions"));
    // Starts a private bus of its own, which it keeps, and the daemon on
    // it; check isValid() (false, with the bus's reason, where the bus
    // failed).
    explicit TMockNotifications(const QString &ACapabilities = QStringLiteral("body actions"));
    // The bus the daemon is on.
    TPrivateBus &bus() const { return m_bus; }

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // The names of the methods called so far, in order.
    QStringList methodNames() const;
    // The Notify calls so far, in order.
    QList<Notify> notifyCalls() const;
    // The ids passed to CloseNotification so far, in order.
    QList<uint> closedIds() const;
    void clearCalls();

    // The user chose the action `key` of the notification `id`.
    void emitActionInvoked(uint AId, const QString &AKey);
    // The daemon closed the notification `id` (expired, dismissed).
    void emitClosed(uint AId, uint AReason = 2);
    // Every later Notify call fails with a D-Bus error.
    void refuseNotify();

private:
    struct Call
    {
        QString method;
        QVariantList arguments;
    };
    QList<Call> calls() const;
    bool mockCall(const QString &AMethod, const QVariantList &AArguments) const;

    void start(const QString &ACapabilities);

    std::unique_ptr<TPrivateBus> m_ownBus;
    TPrivateBus &m_bus;
    QString m_error;
};
