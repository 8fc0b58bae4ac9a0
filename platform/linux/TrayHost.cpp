// The tray host of a Linux desktop on the session bus: a StatusNotifierItem
// host registers the name org.kde.StatusNotifierWatcher, and every change of
// its owner (a panel starting, ending or restarting) is reported.
#include "TrayHost.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QUuid>

namespace platform {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

struct TrayHostWatcher::Impl
{
    QString connectionName;
    std::unique_ptr<QDBusServiceWatcher> watcher;

    ~Impl()
    {
        watcher.reset();
        QDBusConnection::disconnectFromBus(connectionName);
    }
};

TrayHostWatcher::TrayHostWatcher(std::function<void()> changed)
    : d(std::make_unique<Impl>())
{
    d->connectionName = QStringLiteral("tellmo-trayhost-") + QUuid::createUuid().toString(QUuid::Id128);
    // A connection of its own, to the bus named at this moment, so that the
    // object never depends on which bus another part connected to first.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    const QDBusConnection bus = address.isEmpty()
                                    ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, d->connectionName)
                                    : QDBusConnection::connectToBus(address, d->connectionName);
    if (!bus.isConnected())
        return; // no session bus: no host can come or go on it
    d->watcher = std::make_unique<QDBusServiceWatcher>(kWatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(d->watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, d->watcher.get(),
                     [changed = std::move(changed)] {
                         if (changed)
                             changed();
                     });
}

TrayHostWatcher::~TrayHostWatcher() = default;

} // namespace platform
