// A file counts as free only while no process, this one included, has it
// open; existence follows links and leaves folders out.
#include "FileAccess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

class TestFileAccess : public QObject
{
    Q_OBJECT
private slots:
    void fileExists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("file") << QStringLiteral("book.zip") << true;
        QTest::newRow("missing") << QStringLiteral("none.zip") << false;
        QTest::newRow("folder") << QStringLiteral("folder.zip") << false;
        QTest::newRow("link to file") << QStringLiteral("link.zip") << true;
        QTest::newRow("dangling link") << QStringLiteral("dangling.zip") << false;
        QTest::newRow("link to folder") << QStringLiteral("folderlink.zip") << false;
    }
    void fileExists()
    {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        makeFile(dir.filePath(QStringLiteral("book.zip")));
        QDir(dir.path()).mkdir(QStringLiteral("folder.zip"));
        QFile::link(dir.filePath(QStringLiteral("book.zip")), dir.filePath(QStringLiteral("link.zip")));
        QFile::link(dir.filePath(QStringLiteral("gone.zip")), dir.filePath(QStringLiteral("dangling.zip")));
        QFile::link(dir.filePath(QStringLiteral("folder.zip")), dir.filePath(QStringLiteral("folderlink.zip")));
        QCOMPARE(platform::FileExists(dir.filePath(name).toStdString()), expected);
    }

    void exclusive_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nobody") << QString() << true;
        QTest::newRow("other process writing") << QStringLiteral("writer") << false;
        QTest::newRow("other process reading") << QStringLiteral("reader") << false;
        QTest::newRow("this process reading") << QStringLiteral("self") << false;
        QTest::newRow("missing file") << QStringLiteral("missing") << false;
    }
    void exclusive()
    {
        QFETCH(QString, holder);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("book.zip"));
        if (holder != QLatin1String("missing"))
            makeFile(path);

        QProcess other;
        QFile own(path);
        if (holder == QLatin1String("writer") || holder == QLatin1String("reader")) {
            if (holder == QLatin1String("writer"))
                other.setStandardOutputFile(path, QIODevice::Append);
            else
                other.setStandardInputFile(path);
            other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
            QVERIFY(other.waitForStarted());
        } else if (holder == QLatin1String("self")) {
            QVERIFY(own.open(QIODevice::ReadOnly));
        }

        QCOMPARE(platform::TryOpenExclusive(path.toStdString()), expected);

        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished();
            // Once the holder is gone the file is free again.
            QVERIFY(platform::TryOpenExclusive(path.toStdString()));
        }
    }

    // Another process opening the file while the lease is held breaks it, and
    // the kernel signals the holder with SIGIO, by default a fatal signal.
    // The lease is held here longer than TryOpenExclusive holds it, to make
    // that moment last.
    void leaseBreakIsSurvived()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("book.zip"));
        makeFile(path);
        QVERIFY(platform::TryOpenExclusive(path.toStdString()));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::fcntl(fd, F_SETLEASE, F_WRLCK), 0);
        QProcess reader;
        reader.start(QStringLiteral("cat"), {path});
        QVERIFY(reader.waitForStarted());
        QTest::qWait(300);
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::close(fd);
        QVERIFY(reader.waitForFinished());
        QCOMPARE(reader.readAllStandardOutput(), QByteArray("PK\x05\x06", 4));
    }

    // Where the file system takes no leases, a file that opens for reading
    // counts as free.
    void withoutLeases()
    {
        QVERIFY(platform::TryOpenExclusive("/proc/version"));
    }

private:
    static void makeFile(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x05\x06", 4);
    }
};

QTEST_GUILESS_MAIN(TestFileAccess)
#include "tst_FileAccess.moc"
