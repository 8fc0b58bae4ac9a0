// Joining paths, and waiting for a download to become free: the polling
// rhythm, a file another process holds open, a file that appears late.
#include "ChildRole.h"
#include "rExceptions.h"
#include "rIOUtils.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

// Checks path joining, waiting for a file and reading a program version, using real files in
// temporary folders. Slots ending in _data fill a table, and the slot of the same name runs once
// per row. Most waiting tests pass WaitForFile a callback in place of the real pause, so they
// count polls without spending time. The constant is initialised before main, so the child role
// check comes before Qt Test starts any test.
static const bool childRoles = testsupport::RunChildRoleIfAsked({});

class TestIOUtils : public QObject
{
    Q_OBJECT
private slots:
    void combine_data()
    {
        QTest::addColumn<QString>("p1");
        QTest::addColumn<QString>("p2");
        QTest::addColumn<QString>("p3");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three parts") << "/home/u/.local/share"
                                     << "Tellmo"
                                     << "Vuzoruzize.sqlite"
                                     << "/home/u/.local/share/Tellmo/Vuzoruzize.sqlite";
        QTest::newRow("first ends with separator") << "/data/"
                                                   << "Tellmo"
                                                   << "x.sqlite"
                                                   << "/data/Tellmo/x.sqlite";
        QTest::newRow("second ends with separator") << "/data"
                                                    << "Tellmo/"
                                                    << "x.sqlite"
                                                    << "/data/Tellmo/x.sqlite";
        QTest::newRow("two parts") << "/data"
                                   << "x.sqlite"
                                   << ""
                                   << "/data/x.sqlite";
        QTest::newRow("empty first") << ""
                                     << "Tellmo"
                                     << "x"
                                     << "Tellmo/x";
        QTest::newRow("empty middle") << "/data"
                                      << ""
                                      << "x"
                                      << "/data/x";
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "";
        QTest::newRow("rooted last part wins") << "/data"
                                               << "Tellmo"
                                               << "/etc/x"
                                               << "/etc/x";
        QTest::newRow("rooted middle part wins") << "/data"
                                                 << "/srv"
                                                 << "x"
                                                 << "/srv/x";
        QTest::newRow("relative parts") << "a"
                                        << "b"
                                        << "c"
                                        << "a/b/c";
        QTest::newRow("names with backslash and colon") << "/d"
                                                        << "a\\b"
                                                        << "c:"
                                                        << "/d/a\\b/c:";
        QTest::newRow("root only") << "/"
                                   << "x"
                                   << ""
                                   << "/x";
    }
    void combine()
    {
        QFETCH(QString, p1);
        QFETCH(QString, p2);
        QFETCH(QString, p3);
        QFETCH(QString, expected);
        QCOMPARE(TrTPathHelper::Combine(p1, p2, p3), expected);
    }

    void combineRefusesNul_data()
    {
        QTest::addColumn<int>("where");
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 1;
        QTest::newRow("third") << 2;
    }
    void combineRefusesNul()
    {
        QFETCH(int, where);
        QStringList parts = {QStringLiteral("/data"), QStringLiteral("Tellmo"), QStringLiteral("x")};
        // Inserts the NUL after the first character. QString stores its length, so the text does
        // not end there; for "x" the NUL becomes the last character.
        parts[where].insert(1, QChar(0));
        QVERIFY_THROWS_EXCEPTION(ErArgumentError, TrTPathHelper::Combine(parts[0], parts[1], parts[2]));
    }

    // The pause is supplied by the test: each pause is one failed test.
    void rhythm_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("tests");
        QTest::newRow("500 ms: 0, 105, 210, 315, 420") << 500 << 5;
        QTest::newRow("525 ms: one more at 525") << 525 << 6;
        QTest::newRow("105 ms") << 105 << 2;
        QTest::newRow("104 ms") << 104 << 1;
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -1 << 1;
    }
    void rhythm()
    {
        QFETCH(int, timeout);
        QFETCH(int, tests);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QList<int> pauses;
        const bool found = WaitForFile(dir.filePath(QStringLiteral("missing.zip")), true, timeout,
                                       [&](int AMs) { pauses << AMs; });
        QVERIFY(!found);
        QCOMPARE(pauses, QList<int>(tests, 100));
    }

    // A file that appears during the wait is found at the next test.
    void appearsDuringWait()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("book.zip"));
        int pauses = 0;
        const bool found = WaitForFile(path, true, 500, [&](int) {
            // Tests one to three fail; the third pause creates the file and the fourth test finds
            // it, so the count stays at 3.
            if (++pauses == 3)
                writeFile(path);
        });
        QVERIFY(found);
        QCOMPARE(pauses, 3);
    }

    void heldByAnotherProcess_data()
    {
        QTest::addColumn<bool>("exclusive");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("pauses");
        // Exclusive access is refused for the whole wait, with the same five pauses as in the 500
        // ms rhythm row. Shared access succeeds at the first test.
        QTest::newRow("exclusive") << true << false << 5;
        QTest::newRow("shared") << false << true << 0;
    }
    void heldByAnotherProcess()
    {
        QFETCH(bool, exclusive);
        QFETCH(bool, expected);
        QFETCH(int, pauses);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("book.zip"));
        writeFile(path);
        auto browser = testsupport::StartChildRole("hold-file", path.toUtf8());
        QVERIFY(browser);
        int slept = 0;
        QCOMPARE(WaitForFile(path, exclusive, 500, [&](int) { ++slept; }), expected);
        QCOMPARE(slept, pauses);
        browser->kill();
        // kill() only asks for the end. The file is released when the process is gone, so the next
        // check has to wait for that.
        browser->waitForFinished();
        QVERIFY(WaitForFile(path, true, 500));
    }

    // With real pauses: the whole wait for a busy file, and a file written
    // 250 ms after the call.
    void realTime()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString busy = dir.filePath(QStringLiteral("busy.zip"));
        writeFile(busy);
        QFile holder(busy);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        QVERIFY(!WaitForFile(busy, true, 500));
        holder.close();

        const QString late = dir.filePath(QStringLiteral("late.zip"));
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            QFile f(late);
            if (f.open(QIODevice::WriteOnly))
                f.write("PK");
        });
        const bool found = WaitForFile(late, true, 500);
        // Join before checking: a failed QVERIFY returns from the slot, and destroying a thread
        // that is still joinable ends the program.
        writer.join();
        QVERIFY(found);
    }

    void fileVersionOfNothing()
    {
        QCOMPARE(FileVersion(QString(), false), QString());
        QCOMPARE(FileVersion(QStringLiteral("/no/such/program"), true), QString());
        // Test programs carry no version of their own.
        QCOMPARE(FileVersion(false), QString());
    }

private:
    static void writeFile(const QString &APath)
    {
        QFile f(APath);
        if (f.open(QIODevice::WriteOnly))
            f.write("PK\x05\x06", 4);
    }
};

QTEST_GUILESS_MAIN(TestIOUtils)
#include "tst_rIOUtils.moc"
