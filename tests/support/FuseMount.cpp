/*
 * Starts a FUSE process and finds out that its mount is up by polling the file system type of the
 * mount point. StartFuseProcess() comes first, then WaitForFuseMount(); the log file named after
 * the mount point links them, since FuseProcessOutput() reads it back for the error text.
 */
#include "FuseMount.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <sys/vfs.h>

namespace {

constexpr long kFuseSuperMagic = 0x65735546;

QString logPath(const QString &AMountPoint)
{
    return AMountPoint + QStringLiteral(".fuse.log");
}

} // namespace

void StartFuseProcess(QProcess &AProcess, const QString &AProgram, const QStringList &AArguments,
                      const QString &AMountPoint)
{
    AProcess.setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps what earlier processes on the same mount point wrote, so the output read
    // back may cover several mounts.
    AProcess.setStandardOutputFile(logPath(AMountPoint), QIODevice::Append);
    AProcess.setStandardInputFile(QProcess::nullDevice());
    AProcess.start(AProgram, AArguments);
}

QString FuseProcessOutput(const QString &AMountPoint)
{
    QFile log(logPath(AMountPoint));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

bool IsFuseMount(const QString &APath)
{
    struct statfs info = {};
    return ::statfs(QFile::encodeName(APath).constData(), &info) == 0
           && static_cast<long>(info.f_type) == kFuseSuperMagic;
}

QString WaitForFuseMount(QProcess &AProcess, const QString &AMountPoint, int ATimeoutMs)
{
    // One deadline covers the whole loop: with 30000 ms and a pause of 10 ms a turn, at most about
    // 3000 checks.
    const QDeadlineTimer deadline(ATimeoutMs);
    while (!IsFuseMount(AMountPoint)) {
        if (AProcess.state() == QProcess::NotRunning || deadline.hasExpired()) {
            AProcess.kill();
            AProcess.waitForFinished(ATimeoutMs);
            return QStringLiteral("%1 did not mount %2: %3")
                .arg(AProcess.program(), AMountPoint, FuseProcessOutput(AMountPoint));
        }
        QThread::msleep(10);
    }
    return {};
}
