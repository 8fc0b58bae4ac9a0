/*
 * Builds a mounted exFAT file system by running system tools one after the other: an image file is
 * formatted, tied to a loop device and mounted from there. The constructor stops at the first step
 * that fails and keeps its message in m_error, which isValid() goes by. The destructor undoes the
 * steps in reverse, as far as they were reached.
 */
#include "ExfatCard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace {

bool run(const QString &AProgram, const QStringList &AArguments, QByteArray *AOutput = nullptr)
{
    QProcess process;
    // Error output is merged in, so that a failed tool's own message ends up in errorString().
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(AProgram, AArguments);
    // A program that cannot be started makes waitForFinished() return false, so it counts as
    // failed too.
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (AOutput)
        *AOutput = process.readAll().trimmed();
    return ok;
}

QString probe()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        return QStringLiteral("FUSE is missing (/dev/fuse)");
    for (const char *tool : {"mkfs.exfat", "mount.exfat-fuse", "fusermount", "losetup"}) {
        // With folders given, findExecutable() leaves PATH aside; the sbin folders are often not
        // on it.
        const QStringList folders{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                                  QStringLiteral("/bin")};
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool), folders).isEmpty())
            return QStringLiteral("%1 is missing (exfatprogs, exfat-fuse, fuse, mount)").arg(QString::fromLatin1(tool));
    }
    // Declared before the card, so the card is unmounted and its loop device freed before the
    // folder is deleted.
    QTemporaryDir dir;
    TExfatCard card(dir.path(), 8);
    return card.isValid() ? QString() : QStringLiteral("no exFAT card on a loop device here: ") + card.errorString();
}

} // namespace

TExfatCard::TExfatCard(const QString &AFolder, int ASizeMiB, const QString &ACluster)
    : m_image(AFolder + QStringLiteral("/card.img"))
    , m_mountPoint(AFolder + QStringLiteral("/KORT"))
{
    QFile image(m_image);
    // Widened before the shift: 8 MiB gives 8388608 bytes, and from 2048 MiB on the result would
    // no longer fit an int.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(ASizeMiB) << 20)) {
        m_error = QStringLiteral("cannot make the image");
        return;
    }
    image.close();
    QDir().mkpath(m_mountPoint);
    QByteArray out;
    if (!run(QStringLiteral("mkfs.exfat"),
             {QStringLiteral("-c"), ACluster, QStringLiteral("-n"), QStringLiteral("KORT"), m_image}, &out)) {
        m_error = QStringLiteral("mkfs.exfat: ") + QString::fromUtf8(out);
        return;
    }
    if (!run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), m_image}, &out)) {
        m_error = QStringLiteral("no loop device: ") + QString::fromUtf8(out);
        return;
    }
    // The device path that --show prints; run() has already trimmed its line break.
    m_loop = QString::fromUtf8(out);
    mount();
}

TExfatCard::~TExfatCard()
{
    // The mount has to go first, since it keeps the loop device in use.
    unmount();
    if (!m_loop.isEmpty())
        run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
}

bool TExfatCard::mount()
{
    QByteArray out;
    if (!run(QStringLiteral("mount.exfat-fuse"), {m_loop, m_mountPoint}, &out)) {
        m_error = QStringLiteral("mount.exfat-fuse: ") + QString::fromUtf8(out);
        return false;
    }
    m_mounted = true;
    return true;
}

bool TExfatCard::unmount(bool ALazy)
{
    if (!m_mounted)
        return true;
    m_mounted = false;
    return run(QStringLiteral("fusermount"), ALazy
                                                 ? QStringList{QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint}
                                                 : QStringList{QStringLiteral("-u"), m_mountPoint});
}

QString TExfatCard::unavailableReason()
{
    // A static local is initialised once, so later calls reuse the answer without another trial
    // card.
    static const QString reason = probe();
    return reason;
}
