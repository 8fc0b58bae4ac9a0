/*
 * Runs the test executable a second time as a child process whose display and session bus are set
 * through its environment. The first process starts both servers, waits for the child and hands
 * back its exit code; the marker variable tells the two processes apart and keeps the child from
 * starting another one. When no desktop can be had, the child runs all the same and the marker
 * carries the reason instead of "1", so that tests can skip with it. The servers belong to the
 * first process and must outlast the child.
 */
#include "VirtualDesktop.h"

#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace testsupport {
namespace {

// Set in the copy that runs on the desktop: "1", or why there is none.
constexpr const char *kMarker = "TELLMO_VIRTUAL_DESKTOP";
constexpr int kStartTimeoutMs = 30000;

// An X server on the first free display number, stopped with the object.
// It is not reset when its last client goes, so the display stays while
// windows come and go.
class TVirtualDisplay
{
public:
    // With -displayfd 1 the server writes the number it picked to its standard output, so a line
    // "5" becomes the name ":5". Afterwards exactly one of m_name and m_error is filled.
    TVirtualDisplay()
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-noreset")});
        const QDeadlineTimer deadline(kStartTimeoutMs);
        QByteArray number;
        // The reads share one deadline: if the first takes 10 s, the next may wait 20 s. A server
        // that cannot start or that exits ends the loop too, as waitForReadyRead() then returns
        // false.
        while (!number.endsWith('\n') && m_server.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            number += m_server.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            m_error = QStringLiteral("Xvfb did not start: %1")
                          .arg(QString::fromLocal8Bit(m_server.readAllStandardError()));
        else
            m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    }
    ~TVirtualDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(10000);
        }
    }
    TVirtualDisplay(const TVirtualDisplay &) = delete;
    TVirtualDisplay &operator=(const TVirtualDisplay &) = delete;

    QString name() const { return m_name; }
    QString errorString() const { return m_error; }

private:
    QProcess m_server;
    QString m_name;
    QString m_error;
};

QString unavailableReason()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return QStringLiteral("Xvfb is not installed");
    return TPrivateBus::unavailableReason();
}

int runCopy(const QStringList &AArguments, QProcessEnvironment AEnvironment)
{
    QProcess copy;
    copy.setProcessChannelMode(QProcess::ForwardedChannels);
    copy.setInputChannelMode(QProcess::ForwardedInputChannel);
    copy.setProcessEnvironment(AEnvironment);
    copy.start(QCoreApplication::applicationFilePath(), AArguments);
    if (!copy.waitForStarted(kStartTimeoutMs)) {
        qCritical("cannot run the test on its desktop: %s", qPrintable(copy.errorString()));
        return 1;
    }
    copy.waitForFinished(-1);
    // A crashed child has no meaningful exit code, so it counts as failure 1.
    return copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : 1;
}

} // namespace

std::optional<int> RunOnVirtualDesktop(int AArgc, char *AArgv[])
{
    if (qEnvironmentVariableIsSet(kMarker))
        return std::nullopt;

    const QCoreApplication application(AArgc, AArgv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString reason = unavailableReason();
    if (!reason.isEmpty()) {
        environment.insert(QString::fromLatin1(kMarker), reason);
        return runCopy(arguments, environment);
    }
    // Both locals are destroyed only after runCopy() below has returned, so the display and the
    // bus outlive the child.
    const TVirtualDisplay display;
    const TPrivateBus bus;
    if (!display.errorString().isEmpty())
        reason = display.errorString();
    else if (!bus.isValid())
        reason = bus.errorString();
    if (!reason.isEmpty()) {
        environment.insert(QString::fromLatin1(kMarker), reason);
        return runCopy(arguments, environment);
    }
    environment.insert(QString::fromLatin1(kMarker), QStringLiteral("1"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    // Left in place, this could lead programs that prefer Wayland to the surrounding session
    // instead of the virtual display.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return runCopy(arguments, environment);
}

QString VirtualDesktopUnavailableReason()
{
    const QString marker = qEnvironmentVariable(kMarker);
    if (marker == QStringLiteral("1"))
        return {};
    return marker.isEmpty() ? QStringLiteral("not started through RunOnVirtualDesktop") : marker;
}

} // namespace testsupport
