/*
 * Runs a dbusmock process as the tray's watcher service and observes it from outside over a
 * separate D-Bus connection. Starting and stopping are judged by whether the service name has an
 * owner on the bus, which start() and stop() poll for. The count of registered icons is read from
 * the mock's own call log.
 */
#include "MockTrayHost.h"

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>
#include <QUuid>

namespace {

const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
// Limit in milliseconds for the name to appear in start() and, separately, to vanish in stop().
constexpr int kTimeoutMs = 20000;

QString templatePath()
{
    return QStringLiteral(TELLMO_SOURCE_DIR "/tests/support/MockTrayHost.py");
}

} // namespace

// Qt hands back an existing connection when a name is reused, so the random part gives this object
// one of its own, which the destructor can close without cutting off another.
TMockTrayHost::TMockTrayHost()
    : m_connectionName(QStringLiteral("tellmo-test-trayhost-") + QUuid::createUuid().toString(QUuid::Id128))
{
    if (!QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), m_connectionName)
             .isConnected())
        m_error = QStringLiteral("no session bus at DBUS_SESSION_BUS_ADDRESS");
}

TMockTrayHost::~TMockTrayHost()
{
    // Must come before the disconnect, because stop() watches the name over this connection.
    stop();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool TMockTrayHost::nameHasOwner() const
{
    // The interface is null when the connection failed; that counts as no owner, so the waiting
    // loop in stop() ends at once.
    const QDBusConnectionInterface *bus = QDBusConnection(m_connectionName).interface();
    return bus != nullptr && bus->isServiceRegistered(kService).value();
}

bool TMockTrayHost::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

bool TMockTrayHost::start()
{
    // An error sticks: after a failed connection or a failed start, later calls return false
    // without trying again.
    if (!m_error.isEmpty())
        return false;
    if (isRunning())
        return true;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), templatePath()});
    // A started process is not enough, since the mock takes the name some time later. A program
    // that looked for the tray in between would find none.
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired() && isRunning()) {
        if (nameHasOwner())
            return true;
        QThread::msleep(20);
    }
    m_error = QStringLiteral("the tray host did not appear on the session bus");
    stop();
    return false;
}

void TMockTrayHost::stop()
{
    if (isRunning()) {
        // Asks politely first and kills after five seconds without an exit.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // start() takes any owner of the name as its success, so the old one must be gone before a
    // restart, or start() could return before the new process is ready.
    const QDeadlineTimer deadline(kTimeoutMs);
    while (nameHasOwner() && !deadline.hasExpired())
        QThread::msleep(20);
}

int TMockTrayHost::registeredItems() const
{
    if (!isRunning())
        return 0;
    const QDBusMessage reply = QDBusConnection(m_connectionName)
                                   .call(QDBusMessage::createMethodCall(kService, kPath,
                                                                        QStringLiteral("org.freedesktop.DBus.Mock"),
                                                                        QStringLiteral("GetCalls")));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return 0;
    // GetCalls answers a(tsav): time, method name, arguments.
    int count = 0;
    // Const selects the reading overloads of QDBusArgument. One icon that registers twice counts
    // as two.
    const QDBusArgument calls = reply.arguments().value(0).value<QDBusArgument>();
    calls.beginArray();
    while (!calls.atEnd()) {
        quint64 time = 0;
        QString method;
        QVariantList arguments;
        calls.beginStructure();
        calls >> time >> method >> arguments;
        calls.endStructure();
        if (method == QStringLiteral("RegisterStatusNotifierItem"))
            ++count;
    }
    calls.endArray();
    return count;
}
