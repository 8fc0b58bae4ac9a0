#include "FuseMount.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <sys/vfs.h>

namespace {

constexpr long kFuseSuperMagic = 0x65735546;

QString logPath(const QString &mountPoint)
{
    return mountPoint + QStringLiteral(".fuse.log");
}

} // namespace

void StartFuseProcess(QProcess &process, const QString &program, const QStringList &arguments,
                      const QString &mountPoint)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(logPath(mountPoint), QIODevice::Append);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
}

QString FuseProcessOutput(const QString &mountPoint)
{
    QFile log(logPath(mountPoint));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

bool IsFuseMount(const QString &path)
{
    struct statfs info = {};
    return ::statfs(QFile::encodeName(path).constData(), &info) == 0
           && static_cast<long>(info.f_type) == kFuseSuperMagic;
}

QString WaitForFuseMount(QProcess &process, const QString &mountPoint, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!IsFuseMount(mountPoint)) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(timeoutMs);
            return QStringLiteral("%1 did not mount %2: %3")
                .arg(process.program(), mountPoint, FuseProcessOutput(mountPoint));
        }
        QThread::msleep(10);
    }
    return {};
}
