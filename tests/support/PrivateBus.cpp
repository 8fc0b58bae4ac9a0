/*
 * Runs a dbus-daemon and python3-dbusmock processes as children of the test, and directs users of
 * the system bus to that daemon through the environment. The constructor writes a configuration,
 * starts the daemon, reads the address it prints, changes the variable and opens the test's
 * connection, in that order, since each step needs the one before. startMock can then add
 * services, each awaited over that connection. The first failure is kept in m_error and makes the
 * object invalid for good. The destructor takes everything down in reverse.
 */
#include "PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

namespace {

const char *const kDaemon = "dbus-daemon";
const char *const kPython = "/usr/bin/python3";
constexpr int kStartTimeoutMs = 20000;

// The folder is escaped because it lands in XML text: "a&b" has to become "a&amp;b". With unix:dir
// the daemon picks the socket's name itself, so the address is known only once it is printed.
QString busConfig(const QString &ASocketDir)
{
    // A bus like the system bus, minus its restrictions: anyone may own any
    // name and call anything, and nothing is started on demand.
    return QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig>\n"
                          "  <type>system</type>\n"
                          "  <listen>unix:dir=%1</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context=\"default\">\n"
                          "    <allow user=\"*\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "    <allow send_type=\"method_call\"/>\n"
                          "    <allow send_type=\"signal\"/>\n"
                          "    <allow send_type=\"method_return\"/>\n"
                          "    <allow send_type=\"error\"/>\n"
                          "    <allow receive_type=\"method_call\"/>\n"
                          "    <allow receive_type=\"signal\"/>\n"
                          "    <allow receive_type=\"method_return\"/>\n"
                          "    <allow receive_type=\"error\"/>\n"
                          "  </policy>\n"
                          "</busconfig>\n")
        .arg(ASocketDir.toHtmlEscaped());
}

void stop(QProcess &AProcess)
{
    if (AProcess.state() == QProcess::NotRunning)
        return;
    // The polite request comes first; a process that ignores it for five seconds is killed, with
    // five more to wait for its end.
    AProcess.terminate();
    if (!AProcess.waitForFinished(5000)) {
        AProcess.kill();
        AProcess.waitForFinished(5000);
    }
}

} // namespace

QString TPrivateBus::unavailableReason()
{
    if (QStandardPaths::findExecutable(QString::fromLatin1(kDaemon)).isEmpty())
        return QStringLiteral("dbus-daemon is not installed");
    if (!QFileInfo::exists(QString::fromLatin1(kPython)))
        return QStringLiteral("/usr/bin/python3 is not installed");
    QProcess probe;
    probe.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import dbusmock, dbus")});
    // Python exits with a code other than 0 when an import fails. A probe that cannot start or
    // hangs makes waitForFinished return false, so it counts as not installed too.
    if (!probe.waitForFinished(kStartTimeoutMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("python3-dbusmock is not installed");
    return {};
}

TPrivateBus::TPrivateBus()
    : m_dir(QStringLiteral("/tmp/tellmo-bus-XXXXXX"))
{
    // The socket lives in a short folder of its own: socket paths are
    // limited to about 100 bytes, and a build folder can be deeper.
    if (!m_dir.isValid()) {
        fail(QStringLiteral("cannot create a folder for the bus: %1").arg(m_dir.errorString()));
        return;
    }
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(busConfig(m_dir.path()).toUtf8()) < 0) {
        fail(QStringLiteral("cannot write %1").arg(configPath));
        return;
    }
    config.close();

    // The address comes on standard output and complaints on standard error; kept apart, a warning
    // cannot be taken for the address.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    // With --nofork the daemon stays the very process that m_daemon holds, so stop() can end it.
    m_daemon.start(QString::fromLatin1(kDaemon),
                   {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(kStartTimeoutMs)) {
        fail(QStringLiteral("cannot start dbus-daemon: %1").arg(m_daemon.errorString()));
        return;
    }
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // Output may arrive in pieces, so the loop goes on until a whole line is there, the daemon has
    // exited or the time is up. Each wait gets only what is left: after 300 ms, at most 19700 of
    // the 20000.
    while (!m_daemon.canReadLine() && !deadline.hasExpired()) {
        if (!m_daemon.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))
            && m_daemon.state() == QProcess::NotRunning)
            break;
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty()) {
        fail(QStringLiteral("dbus-daemon printed no address: %1")
                 .arg(QString::fromLocal8Bit(m_daemon.readAllStandardError())));
        return;
    }

    // The flag tells a variable that was unset from one that was set but empty; qgetenv gives an
    // empty array for both.
    m_hadAddress = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS");
    m_savedAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());

    // The object's own address in the name keeps the connections of two buses that live at the
    // same time apart.
    m_connectionName = QStringLiteral("tellmo-test-bus-%1").arg(reinterpret_cast<quintptr>(this));
    if (!QDBusConnection::connectToBus(m_address, m_connectionName).isConnected())
        fail(QStringLiteral("cannot connect to the private bus at %1").arg(m_address));
}

TPrivateBus::~TPrivateBus()
{
    // The mocks stop while their bus is still running, the newest first; the daemon goes last,
    // after the test's own connection is closed.
    for (auto it = m_mocks.rbegin(); it != m_mocks.rend(); ++it)
        stop(**it);
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    stop(m_daemon);
    // Past the constructor's check for an empty address the variable is changed at once, so an
    // empty m_address means there is nothing to put back.
    if (!m_address.isEmpty()) {
        if (m_hadAddress)
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_savedAddress);
        else
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
}

QDBusConnection TPrivateBus::connection() const
{
    return QDBusConnection(m_connectionName);
}

void TPrivateBus::fail(const QString &AReason)
{
    // Later failures are often only results of the first, so the first reason stays.
    if (m_error.isEmpty())
        m_error = AReason;
}

bool TPrivateBus::startMock(const QString &ATemplatePath, const QString &ABusName, const QJsonObject &AParameters)
{
    if (!isValid())
        return false;
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    // Without this the mock would inherit the address of the session bus the test was started in.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // PrivateBusUDisks2.py logs to PrivateBusUDisks2.log in the bus's folder, which is deleted
    // with this object.
    const QString logPath = m_dir.filePath(QFileInfo(ATemplatePath).completeBaseName() + QStringLiteral(".log"));
    QStringList arguments{QStringLiteral("-m"),
                          QStringLiteral("dbusmock"),
                          QStringLiteral("--system"),
                          QStringLiteral("--logfile"),
                          logPath,
                          QStringLiteral("--template"),
                          ATemplatePath};
    if (!AParameters.isEmpty())
        arguments << QStringLiteral("--parameters")
                  << QString::fromUtf8(QJsonDocument(AParameters).toJson(QJsonDocument::Compact));
    process->start(QString::fromLatin1(kPython), arguments);
    if (!process->waitForStarted(kStartTimeoutMs)) {
        fail(QStringLiteral("cannot start dbusmock: %1").arg(process->errorString()));
        return false;
    }
    const bool owned = waitForOwner(ABusName, *process);
    // The process is kept even when its name never appeared, so that the destructor stops it.
    m_mocks.push_back(std::move(process));
    return owned;
}

bool TPrivateBus::waitForOwner(const QString &ABusName, QProcess &AProcess)
{
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // The interface object belongs to the underlying connection, not to the temporary returned
    // here, so the pointer stays good during the loop.
    QDBusConnectionInterface *bus = connection().interface();
    while (!deadline.hasExpired()) {
        if (bus != nullptr && bus->isServiceRegistered(ABusName).value())
            return true;
        if (AProcess.state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    // This short wait lets QProcess take in what the mock has printed, which readAll then adds to
    // the reason.
    AProcess.waitForFinished(100);
    fail(QStringLiteral("%1 did not appear on the private bus: %2")
             .arg(ABusName, QString::fromLocal8Bit(AProcess.readAll())));
    return false;
}
