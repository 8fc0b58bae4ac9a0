// Desktop notifications through org.freedesktop.Notifications on the session
// bus: Notify with actions, the ActionInvoked and NotificationClosed signals,
// CloseNotification.
#include "Notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <map>
#include <optional>

namespace platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The key a server invokes when the notification itself is clicked.
const QString kDefaultAction = QStringLiteral("default");
constexpr int kCapabilitiesTimeoutMs = 2000;
constexpr int kCallTimeoutMs = 5000;

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// The body as the server shows it: servers that read markup get the text
// with its markup characters escaped, so it is always shown as written.
QString bodyFor(const std::string &body, bool serverReadsMarkup)
{
    const QString text = q(body);
    return serverReadsMarkup ? text.toHtmlEscaped() : text;
}

} // namespace

// Receives the service's signals; a QObject of its own because D-Bus signals
// are delivered to slots.
class NotificationSignals : public QObject
{
    Q_OBJECT

public:
    std::function<void(uint, const QString &)> onActionInvoked;
    std::function<void(uint)> onClosed;

public slots:
    void ActionInvoked(uint id, const QString &key)
    {
        if (onActionInvoked)
            onActionInvoked(id, key);
    }
    void NotificationClosed(uint id, uint /*reason*/)
    {
        if (onClosed)
            onClosed(id);
    }
};

struct NotificationService::Impl
{
    NotificationOptions options;
    QString connectionName;
    NotificationSignals signalReceiver;
    ActivationHandler activation;
    FallbackHandler fallback;
    std::optional<QStringList> capabilities;
    // Shown notifications by the server's id, with their action.
    std::map<uint, std::string> shown;
    // Presentations whose answer has not come yet.
    std::map<QDBusPendingCallWatcher *, DesktopNotification> pending;

    QDBusConnection connection() const { return QDBusConnection(connectionName); }

    bool askCapabilities()
    {
        if (capabilities)
            return true;
        QDBusConnection bus = connection();
        if (!bus.isConnected())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("GetCapabilities"));
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCapabilitiesTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        capabilities = reply.arguments().constFirst().toStringList();
        return true;
    }

    void settle(QDBusPendingCallWatcher *watcher, bool mayFallBack)
    {
        const auto it = pending.find(watcher);
        if (it == pending.end())
            return;
        const DesktopNotification notification = it->second;
        pending.erase(it);
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            // The service went away or refused; it is asked again next time.
            capabilities.reset();
            if (mayFallBack && fallback)
                fallback(notification);
            return;
        }
        shown[reply.value()] = notification.action;
    }
};

NotificationService::NotificationService(NotificationOptions options)
    : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    d->connectionName = QStringLiteral("tellmo-notifications-") + QUuid::createUuid().toString(QUuid::Id128);

    // Read the address now rather than through the bus library's cache, so
    // that every object talks to the bus of its own time.
    QString address = q(d->options.busAddress);
    if (address.isEmpty())
        address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = address.isEmpty()
                              ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, d->connectionName)
                              : QDBusConnection::connectToBus(address, d->connectionName);

    d->signalReceiver.onActionInvoked = [this](uint id, const QString &key) {
        const auto it = d->shown.find(id);
        if (it == d->shown.end())
            return; // another program's notification
        const std::string action = key == kDefaultAction ? it->second : key.toStdString();
        if (!action.empty() && d->activation)
            d->activation(action);
    };
    d->signalReceiver.onClosed = [this](uint id) { d->shown.erase(id); };
    if (bus.isConnected()) {
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), &d->signalReceiver,
                    SLOT(ActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), &d->signalReceiver,
                    SLOT(NotificationClosed(uint, uint)));
    }
}

NotificationService::~NotificationService()
{
    for (auto &[watcher, notification] : d->pending)
        delete watcher;
    d->pending.clear();
    QDBusConnection::disconnectFromBus(d->connectionName);
}

void NotificationService::SetActivationHandler(ActivationHandler handler)
{
    d->activation = std::move(handler);
}

void NotificationService::SetFallbackHandler(FallbackHandler handler)
{
    d->fallback = std::move(handler);
}

bool NotificationService::IsAvailable()
{
    return d->askCapabilities();
}

std::size_t NotificationService::ShownCount() const
{
    return d->shown.size();
}

void NotificationService::Present(const DesktopNotification &notification)
{
    if (!d->askCapabilities()) {
        if (d->fallback)
            d->fallback(notification);
        return;
    }
    const bool readsMarkup = d->capabilities->contains(QStringLiteral("body-markup"));

    QStringList actions;
    if (!notification.action.empty()) {
        const QString action = q(notification.action);
        const QString label = q(notification.actionLabel);
        // A click on the notification itself chooses its action too.
        if (action != kDefaultAction)
            actions << kDefaultAction << label;
        actions << action << label;
    }
    QVariantMap hints;
    if (!d->options.desktopEntry.empty())
        hints.insert(QStringLiteral("desktop-entry"), q(d->options.desktopEntry));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << q(d->options.applicationName) << uint(0) << q(d->options.iconName) << q(notification.title)
         << bodyFor(notification.body, readsMarkup) << actions << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(d->connection().asyncCall(call, kCallTimeoutMs));
    d->pending.emplace(watcher, notification);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &d->signalReceiver,
                     [this](QDBusPendingCallWatcher *w) { d->settle(w, true); });
}

void NotificationService::CloseAll()
{
    while (!d->pending.empty()) {
        QDBusPendingCallWatcher *watcher = d->pending.begin()->first;
        watcher->waitForFinished();
        d->settle(watcher, false);
    }
    QDBusConnection bus = d->connection();
    for (const auto &[id, action] : d->shown) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("CloseNotification"));
        call << id;
        // Waited for: the program may end right after this.
        bus.call(call, QDBus::Block, kCapabilitiesTimeoutMs);
    }
    d->shown.clear();
}

} // namespace platform

#include "Notifications.moc"
