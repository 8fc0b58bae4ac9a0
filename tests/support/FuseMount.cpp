#include "FuseMount.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QVariant>

#include <sys/vfs.h>

namespace {

constexpr long kFuseSuperMagic = 0x65735546;
constexpr char kLogProperty[] = "tellmoFuseLog";

} // namespace

bool IsFuseMount(const QString &path)
{
    struct statfs info {};
    return ::statfs(QFile::encodeName(path).constData(), &info) == 0
           && static_cast<long>(info.f_type) == kFuseSuperMagic;
}

void LogFuseOutput(QProcess &process, const QString &logPath)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(logPath);
    process.setProperty(kLogProperty, logPath);
}

QString FuseOutput(const QProcess &process)
{
    QFile log(process.property(kLogProperty).toString());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll());
}

QString WaitForFuseMount(QProcess &process, const QString &mountPoint, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!IsFuseMount(mountPoint)) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(timeoutMs);
            return QStringLiteral("%1 did not mount %2: %3")
                .arg(process.program(), mountPoint, FuseOutput(process));
        }
        QThread::msleep(10);
    }
    return {};
}
