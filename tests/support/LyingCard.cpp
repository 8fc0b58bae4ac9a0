/*
 * Runs LyingCard.py as a child process that serves a folder as a misbehaving card. The public
 * mount methods differ only in the options they hand to the private mount(), which starts the
 * script and waits for the mount. The card ends through unmount(), which fails while it is in use,
 * or through pull(), which does not ask. TSizedLyingCard puts the folders and an entry in the fake
 * mount table around this.
 */
#include "LyingCard.h"

#include "FuseMount.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kTimeoutMs = 30000;
// A fixed path, so that the import tried in probe() and the script started later use the same
// interpreter.
const char kPython[] = "/usr/bin/python3";

QString script()
{
    // The source folder is compiled in, so the script is taken from the source tree at run time.
    return QStringLiteral(TELLMO_SOURCE_DIR "/tests/support/LyingCard.py");
}

QString fusermount()
{
    return QStandardPaths::findExecutable(QStringLiteral("fusermount"));
}

QString probe()
{
    if (!QFile::exists(QString::fromLatin1(kPython)))
        return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(kPython));
    if (fusermount().isEmpty())
        return QStringLiteral("fusermount is not installed");
    if (QProcess::execute(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import fusepy")}) != 0)
        return QStringLiteral("python3-fusepy is not installed");
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("/dev/fuse cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("files"))
        || !QDir(dir.path()).mkdir(QStringLiteral("mnt")))
        return QStringLiteral("no temporary folder for a FUSE card");
    TLyingCard card;
    // The backing folder is empty, so there is no file named x to flip; what is tried here is
    // mounting and unmounting.
    if (!card.mountFlipping(dir.filePath(QStringLiteral("files")), dir.filePath(QStringLiteral("mnt")),
                            QStringLiteral("x"))
        || !card.unmount())
        return QStringLiteral("a FUSE card cannot be mounted here: %1").arg(card.errorString());
    return {};
}

} // namespace

QString TLyingCard::unavailableReason()
{
    static const QString reason = probe();
    return reason;
}

TLyingCard::~TLyingCard()
{
    if (isMounted() && !unmount()) {
        // Detach lazily rather than leave a mount behind the test.
        QProcess::execute(fusermount(), {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
        if (!m_fuse.waitForFinished(kTimeoutMs)) {
            m_fuse.kill();
            m_fuse.waitForFinished(kTimeoutMs);
        }
    }
}

bool TLyingCard::mountDroppingAfter(const QString &ABacking, const QString &AMountPoint, qint64 ABytes)
{
    return mount(ABacking, AMountPoint, {QStringLiteral("--drop-after"), QString::number(ABytes)});
}

bool TLyingCard::mountFlipping(const QString &ABacking, const QString &AMountPoint, const QString &AFileName)
{
    return mount(ABacking, AMountPoint, {QStringLiteral("--flip"), AFileName});
}

bool TLyingCard::mountSized(const QString &ABacking, const QString &AMountPoint, qint64 ASize, qint64 ADropAfter,
                            const QString &AFlip)
{
    QStringList options{QStringLiteral("--size"), QString::number(ASize)};
    // 0 is a real limit, so only a negative number switches dropping off. Dropping wins over
    // flipping: with ADropAfter 0 and AFlip "a.mp3" the script gets --size and --drop-after 0, and
    // no --flip.
    if (ADropAfter >= 0)
        options << QStringLiteral("--drop-after") << QString::number(ADropAfter);
    else if (!AFlip.isEmpty())
        options << QStringLiteral("--flip") << AFlip;
    return mount(ABacking, AMountPoint, options);
}

bool TLyingCard::mountWithoutSize(const QString &ABacking, const QString &AMountPoint)
{
    return mount(ABacking, AMountPoint, {QStringLiteral("--no-size")});
}

bool TLyingCard::mount(const QString &ABacking, const QString &AMountPoint, const QStringList &ALie)
{
    if (isMounted())
        return false;
    m_mountPoint = QDir(AMountPoint).absolutePath();
    StartFuseProcess(m_fuse, QString::fromLatin1(kPython), QStringList{script(), ABacking, m_mountPoint} + ALie,
                     m_mountPoint);
    if (!m_fuse.waitForStarted(kTimeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(script(), m_fuse.errorString());
        return false;
    }
    // An empty text from the wait means success, and storing it also clears the error of an
    // earlier attempt.
    m_error = WaitForFuseMount(m_fuse, m_mountPoint, kTimeoutMs);
    return m_error.isEmpty();
}

void TLyingCard::pull()
{
    if (!isMounted())
        return;
    // Killed before the mount is detached, so that calls on open files fail instead of being
    // served to the end. The dead process leaves its mount behind, and -z detaches that even while
    // files on it are open. isMounted() is false afterwards, so the destructor has nothing left to
    // do.
    m_fuse.kill();
    m_fuse.waitForFinished(kTimeoutMs);
    QProcess::execute(fusermount(), {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
}

bool TLyingCard::unmount()
{
    if (!isMounted())
        return true;
    if (QProcess::execute(fusermount(), {QStringLiteral("-u"), m_mountPoint}) != 0) {
        m_error = QStringLiteral("fusermount -u %1 failed").arg(m_mountPoint);
        return false;
    }
    if (!m_fuse.waitForFinished(kTimeoutMs)) {
        m_error = QStringLiteral("%1 did not end after unmounting %2").arg(script(), m_mountPoint);
        return false;
    }
    return true;
}

bool TSizedLyingCard::mount(qint64 ASize, qint64 ADropAfter, const QString &AFlip)
{
    if (!QDir().mkpath(files) || !QDir().mkpath(mountPoint)
        || !fuse.mountSized(files, mountPoint, ASize, ADropAfter, AFlip))
        return false;
    // The table gets its entry only once the mount is up; after a failure, described and root keep
    // the values they had.
    described = mounts.addCardAt(TFakeMounts::TDisk::RemovableUsb, mountPoint, QStringLiteral("vfat"));
    root = described.root;
    return true;
}
