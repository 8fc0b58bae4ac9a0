/*
 * Drives command-line tools around one image file: the constructor creates and formats it, mount()
 * keeps a fusefat process running on it, and list() and read() go to the image itself, past the
 * mount. The result of a short-lived tool comes through run(), which leaves a failure in m_error;
 * fusefat lives in m_fuse, whose state decides isMounted(). The order is construct, mount, write,
 * unmount, read back. An error left in m_error makes isValid() false, and mount() then refuses.
 */
#include "FatImage.h"

#include "FuseMount.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 30000;

QString findTool(const QString &AName)
{
    QString found = QStandardPaths::findExecutable(AName);
    // mkfs.vfat often sits in an sbin folder that an ordinary user's PATH leaves out, so those two
    // are searched second. An empty result means the tool was found in neither search.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(AName, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return found;
}

QString probe()
{
    for (const char *tool : {"mkfs.vfat", "fusefat", "fusermount", "mdir", "mcopy"}) {
        if (findTool(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
    }
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("/dev/fuse cannot be opened: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    ::close(fd);

    QTemporaryDir dir;
    if (!dir.isValid())
        return QStringLiteral("no temporary folder for a FAT image");
    // Declared after the folder and so destroyed before it: a mount that is still up is taken down
    // before its folder is removed.
    TFatImage image(dir.path(), 2);
    if (!image.isValid())
        return image.errorString();
    if (!image.mount(dir.filePath(QStringLiteral("mnt"))) || !image.unmount())
        return QStringLiteral("a FAT image cannot be mounted here: %1").arg(image.errorString());
    return {};
}

} // namespace

QString TFatImage::unavailableReason()
{
    static const QString reason = probe();
    return reason;
}

TFatImage::TFatImage(const QString &AFolder, int ASizeMiB, const QString &ALabel)
    : m_image(QDir(AFolder).filePath(QStringLiteral("card.img")))
{
    QFile file(m_image);
    // The cast to 64 bits comes before the multiplication, since 2048 MiB is 2147483648 bytes, one
    // more than an int holds.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(qint64(ASizeMiB) * 1024 * 1024)) {
        m_error = QStringLiteral("cannot create %1: %2").arg(m_image, file.errorString());
        return;
    }
    file.close();
    QStringList arguments{QStringLiteral("-n"), ALabel};
    if (ASizeMiB >= 64)
        arguments << QStringLiteral("-F") << QStringLiteral("32");
    arguments << m_image;
    run(findTool(QStringLiteral("mkfs.vfat")), arguments);
}

TFatImage::~TFatImage()
{
    if (isMounted() && !unmount()) {
        // Detach lazily rather than leave a mount behind the test.
        QProcess::execute(findTool(QStringLiteral("fusermount")),
                          {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
        if (!m_fuse.waitForFinished(kTimeoutMs)) {
            m_fuse.kill();
            m_fuse.waitForFinished(kTimeoutMs);
        }
    }
}

bool TFatImage::run(const QString &AProgram, const QStringList &AArguments, QByteArray *AOutput)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // mtools: no check of the boot sector's geometry, names in UTF-8.
    env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(AProgram, AArguments);
    // Also false for a program that never started, as with an empty name from findTool(); the exit
    // code alone would still read 0 then.
    const bool finished = process.waitForFinished(kTimeoutMs);
    if (AOutput != nullptr)
        *AOutput = process.readAllStandardOutput();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // All four texts go into one arg() call, so a % in a path or in the tool's output is not
        // taken for a placeholder.
        m_error = QStringLiteral("%1 %2 failed: %3%4")
                      .arg(AProgram, AArguments.join(QLatin1Char(' ')), process.errorString(),
                           QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

bool TFatImage::mount(const QString &AMountPoint)
{
    if (!isValid() || isMounted())
        return false;
    // Absolute and without a trailing slash, so that the log name made from it falls beside the
    // mount and not inside it: "/tmp/x/mnt/" gives "/tmp/x/mnt.fuse.log".
    m_mountPoint = QDir(AMountPoint).absolutePath();
    if (!QDir().mkpath(m_mountPoint)) {
        m_error = QStringLiteral("cannot make the mount folder %1").arg(m_mountPoint);
        return false;
    }
    // In the foreground, so that this object owns the process and knows when
    // it has written everything and ended.
    StartFuseProcess(m_fuse, findTool(QStringLiteral("fusefat")),
                     {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("rw+"), m_image, m_mountPoint},
                     m_mountPoint);
    if (!m_fuse.waitForStarted(kTimeoutMs)) {
        m_error = QStringLiteral("cannot start fusefat: %1").arg(m_fuse.errorString());
        return false;
    }
    m_error = WaitForFuseMount(m_fuse, m_mountPoint, kTimeoutMs);
    return m_error.isEmpty();
}

bool TFatImage::unmount()
{
    if (!isMounted())
        return true;
    // This comes before the wait, because detaching the mount is what makes fusefat leave its loop
    // and end. It fails while a file on the mount is still open.
    if (!run(findTool(QStringLiteral("fusermount")), {QStringLiteral("-u"), m_mountPoint}))
        return false;
    if (!m_fuse.waitForFinished(kTimeoutMs)) {
        m_error = QStringLiteral("fusefat did not end after unmounting %1").arg(m_mountPoint);
        return false;
    }
    if (m_fuse.exitStatus() != QProcess::NormalExit || m_fuse.exitCode() != 0) {
        m_error = QStringLiteral("fusefat ended with status %1: %2")
                      .arg(m_fuse.exitCode())
                      .arg(FuseProcessOutput(m_mountPoint));
        return false;
    }
    return true;
}

bool TFatImage::keepsMovedFolders()
{
    const QString probe = m_mountPoint + QStringLiteral("/probe");
    QDir().mkpath(probe + QStringLiteral("/a/b"));
    QDir().mkpath(probe + QStringLiteral("/c"));
    QFile file(probe + QStringLiteral("/a/b/f.txt"));
    const bool written = file.open(QIODevice::WriteOnly) && file.write("f") == 1;
    file.close();
    bool kept = false;
    // The folder changes its parent from a to c, and counts as kept only when its file still reads
    // "f" in the new place. A failed write or rename gives false too.
    if (written && QDir().rename(probe + QStringLiteral("/a/b"), probe + QStringLiteral("/c/b"))) {
        QFile moved(probe + QStringLiteral("/c/b/f.txt"));
        kept = moved.open(QIODevice::ReadOnly) && moved.readAll() == "f";
    }
    QDir(probe).removeRecursively();
    return kept;
}

QStringList TFatImage::list()
{
    QByteArray output;
    if (!run(findTool(QStringLiteral("mdir")),
             {QStringLiteral("-/"), QStringLiteral("-b"), QStringLiteral("-i"), m_image, QStringLiteral("::/")},
             &output))
        return {};
    QStringList paths;
    for (const QByteArray &line : output.split('\n')) {
        // The line "::/a.txt" becomes "/a.txt"; the empty piece after the last newline drops out
        // here.
        if (line.startsWith("::"))
            paths << QString::fromUtf8(line.mid(2));
    }
    paths.sort();
    return paths;
}

QByteArray TFatImage::read(const QString &APath)
{
    QByteArray output;
    // The final "-" makes mcopy write to standard output, which run() collects. An empty file and
    // a failure both return no bytes, but the failure also sets m_error.
    if (!run(findTool(QStringLiteral("mcopy")),
             {QStringLiteral("-n"), QStringLiteral("-i"), m_image, QStringLiteral("::") + APath, QStringLiteral("-")},
             &output))
        return {};
    return output;
}
