// A file counts as free only while no process, this one included, has it
// open; existence follows links and leaves folders out; a file written again
// or replaced under its name has another identity.
#include "FileAccess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

// The tests set up files in a temporary folder of their own, one per data row, and ask FileExists,
// TryOpenExclusive, LookAtFile and IdentifyFile about them. Where two of these functions answer
// the same question, both are called on the same file and must agree.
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
        // The folder is named like an archive too, so the ending of the name cannot decide the
        // answer.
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
        // All the entries are made for every row, and name only picks the one to ask about.
        makeFile(dir.filePath(QStringLiteral("book.zip")));
        QDir(dir.path()).mkdir(QStringLiteral("folder.zip"));
        QFile::link(dir.filePath(QStringLiteral("book.zip")), dir.filePath(QStringLiteral("link.zip")));
        // gone.zip is never created, which is what makes this link dangle.
        QFile::link(dir.filePath(QStringLiteral("gone.zip")), dir.filePath(QStringLiteral("dangling.zip")));
        QFile::link(dir.filePath(QStringLiteral("folder.zip")), dir.filePath(QStringLiteral("folderlink.zip")));
        QCOMPARE(platform::FileExists(dir.filePath(name).toStdString()), expected);
        // Nobody holds these files: one look answers as FileExists.
        const platform::FileLook look = platform::LookAtFile(dir.filePath(name).toStdString());
        QCOMPARE(look.free, expected);
        // The identity is compared only for entries that count as files; value() on an empty
        // optional would throw.
        if (expected)
            QCOMPARE(look.identity, platform::IdentifyFile(dir.filePath(name).toStdString()).value());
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
        // In the "missing" row nothing is created, so path names no file.
        if (holder != QLatin1String("missing"))
            makeFile(path);

        QProcess other;
        QFile own(path);
        if (holder == QLatin1String("writer") || holder == QLatin1String("reader")) {
            // sleep never touches the file itself: the redirected stream is what holds it open.
            // Append keeps the content, where the default mode would truncate it.
            if (holder == QLatin1String("writer"))
                other.setStandardOutputFile(path, QIODevice::Append);
            else
                other.setStandardInputFile(path);
            other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
            // Without this wait the checks could run before the child holds the file. Its 60
            // seconds are far more than they need.
            QVERIFY(other.waitForStarted());
        } else if (holder == QLatin1String("self")) {
            // own lives until the function returns, so this process still has the file open during
            // both checks below.
            QVERIFY(own.open(QIODevice::ReadOnly));
        }

        QCOMPARE(platform::TryOpenExclusive(path.toStdString()), expected);
        QCOMPARE(platform::LookAtFile(path.toStdString()).free, expected);

        // True only in the "writer" and "reader" rows; in the others no process was started.
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            // kill() only sends the signal. The kernel closes the child's descriptors as it exits,
            // so the file can be expected to be free only after this wait.
            other.waitForFinished();
            // Once the holder is gone the file is free again.
            QVERIFY(platform::TryOpenExclusive(path.toStdString()));
            QVERIFY(platform::LookAtFile(path.toStdString()).free);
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
        // Called before the test takes its own lease, so the break below meets whatever signal
        // handling this call leaves in the process.
        QVERIFY(platform::TryOpenExclusive(path.toStdString()));
        // O_CLOEXEC keeps the descriptor out of the cat process started below. A write lease is
        // granted only while the file has no other open descriptor, so this one must be the only
        // one.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::fcntl(fd, F_SETLEASE, F_WRLCK), 0);
        QProcess reader;
        reader.start(QStringLiteral("cat"), {path});
        QVERIFY(reader.waitForStarted());
        // Gives cat time to reach its open(), which the kernel blocks until the lease is given up.
        // The unlock that follows lets it go on.
        QTest::qWait(300);
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::close(fd);
        QVERIFY(reader.waitForFinished());
        // Getting here shows that this process outlived the signal; the four bytes show that the
        // reader was only delayed and not refused.
        QCOMPARE(reader.readAllStandardOutput(), QByteArray("PK\x05\x06", 4));
    }

    // Where the file system takes no leases, a file that opens for reading
    // counts as free.
    void withoutLeases() { QVERIFY(platform::TryOpenExclusive("/proc/version")); }

    // Whatever happens to a file between two looks, its identity tells
    // whether it may hold other content now.
    void identity_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("untouched") << "none" << true;
        QTest::newRow("read") << "read" << true;
        // A rename must not count as a change, so the identity cannot rest on a time stamp that
        // renaming updates.
        QTest::newRow("renamed to another name and back") << "renamed back" << true;
        QTest::newRow("written again, same size") << "rewritten" << false;
        QTest::newRow("grown, old time put back") << "grown" << false;
        // Size and modification time are equal here, so the identity must hold something more that
        // tells one file from another.
        QTest::newRow("replaced by another file of the same size and time") << "replaced" << false;
    }
    void identity()
    {
        QFETCH(QString, change);
        QFETCH(bool, same);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::filesystem::path file = QFile::encodeName(dir.filePath(QStringLiteral("book.zip"))).toStdString();
        const std::filesystem::path other = QFile::encodeName(dir.filePath(QStringLiteral("other.zip"))).toStdString();
        writeBytes(file, "PK\x05\x06 first");
        // An hour old: a change now cannot fall into the same clock tick.
        const auto then = std::filesystem::last_write_time(file) - std::chrono::hours(1);
        // Sets the base state for all rows; "grown" and "replaced" use the same value again to
        // hide their change from the modification time.
        std::filesystem::last_write_time(file, then);
        const std::optional<platform::FileIdentity> before = platform::IdentifyFile(file);
        QVERIFY(before);
        // Four bytes, a space and "first" make 10. The text with "other" is also 10 bytes long,
        // which the rows of equal size rely on.
        QCOMPARE(before->size, std::int64_t(10));

        if (change == "read") {
            QFile f(QFile::decodeName(file.c_str()));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll().size(), 10);
        } else if (change == "renamed back") {
            std::filesystem::rename(file, other);
            std::filesystem::rename(other, file);
        } else if (change == "rewritten") {
            // Same file, same 10 bytes in length: only the modification time moves, from an hour
            // ago to now.
            writeBytes(file, "PK\x05\x06 other");
        } else if (change == "grown") {
            writeBytes(file, "PK\x05\x06 first and more");
            // Has to follow the write, which sets a new time. With the old time back, only the
            // size differs, 19 bytes against 10.
            std::filesystem::last_write_time(file, then);
        } else if (change == "replaced") {
            // The other file gets its 10 bytes and the old time before it takes the name, as a
            // rename keeps a file's modification time.
            writeBytes(other, "PK\x05\x06 other");
            std::filesystem::last_write_time(other, then);
            std::filesystem::rename(other, file);
        }
        const std::optional<platform::FileIdentity> after = platform::IdentifyFile(file);
        QVERIFY(after);
        QCOMPARE(*after == *before, same);
    }

    // A missing file gives an empty optional and no exception.
    void identityOfMissingFile() { QVERIFY(!platform::IdentifyFile("/nonexistent/book.zip")); }

private:
    // Truncates and refills the existing file without replacing it, so "rewritten" and "grown"
    // differ from "replaced". QVERIFY and QCOMPARE return without a value, hence the void result;
    // on failure they leave only this helper, and the calling test runs on although it is marked
    // failed.
    static void writeBytes(const std::filesystem::path &APath, const QByteArray &ABytes)
    {
        QFile f(QFile::decodeName(APath.c_str()));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(ABytes), ABytes.size());
    }

    // The file is closed when f goes out of scope. If it stayed open, this process would itself be
    // a holder and the "nobody" row would fail.
    static void makeFile(const QString &APath)
    {
        QFile f(APath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x05\x06", 4);
    }
};

QTEST_GUILESS_MAIN(TestFileAccess)
#include "tst_FileAccess.moc"
