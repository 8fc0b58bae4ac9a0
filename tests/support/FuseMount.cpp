#include "FuseMount.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <sys/vfs.h>

namespace {

constexpr long kFuseSuperMagic = 0x65735546;

} // namespace

bool IsFuseMount(const QString &path)
{
    struct statfs info {};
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
                .arg(process.program(), mountPoint, QString::fromLocal8Bit(process.readAll()));
        }
        QThread::msleep(10);
    }
    return {};
}
