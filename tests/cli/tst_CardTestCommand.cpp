// tellmo-cli card test, run as a program on FUSE cards of a few MiB that say
// how big they are (LyingCard.h): the exit status and the JSON result for an
// honest card and for one that keeps only its first bytes, the usage errors,
// and Ctrl+C in the middle, which leaves nothing on the card.
#include "CliProgram.h"
#include "FakeMounts.h"
#include "FolderTree.h"
#include "LyingCard.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <signal.h>

namespace {

const QString kCli = testsupport::CliProgram();
constexpr qint64 kMiB = qint64(1) << 20;

} // namespace

// Each test starts tellmo-cli directly and reads its two streams apart: progress and messages from
// standard error, one JSON document from standard output. The tests that mount a card unmount it
// before they look in the folder behind it, which must be empty whether the run finished or was
// stopped.
class TestCardTestCommand : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and data row, so a skip here also covers the usage tests,
    // which mount no card.
    void init() { LYINGCARD_SKIP_IF_UNAVAILABLE(); }

    void reportsTheCard_data()
    {
        // The number of bytes the card keeps; a negative value means that it keeps everything. The
        // 3000000 of the second row lies well inside the 6 MiB card (6291456 bytes), so the loss
        // falls within the tested range.
        QTest::addColumn<qint64>("dropAfter");
        QTest::newRow("honest card") << qint64(-1);
        QTest::newRow("keeps 3 MB") << qint64(3000000);
    }

    void reportsTheCard()
    {
        QFETCH(qint64, dropAfter);
        TSizedLyingCard card;
        QVERIFY2(card.mount(6 * kMiB, dropAfter), qPrintable(card.fuse.errorString()));

        QProcess p;
        p.start(kCli, {"card", "test", card.root, "--json"});
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QJsonObject result = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QVERIFY(card.fuse.unmount());
        QCOMPARE(testsupport::FolderTree(card.files), QStringList());

        QVERIFY2(err.contains("100 %"), qPrintable(err));
        QCOMPARE(result.value("root").toString(), card.root);
        QCOMPARE(result.value("cancelled").toBool(), false);
        const qint64 tested = result.value("tested").toInteger();
        // Nearly the whole card must be tested: more than 6225920 bytes, which is 64 KiB short of
        // its size, and at most 6291456.
        QVERIFY2(tested > 6 * kMiB - 64 * 1024 && tested <= 6 * kMiB, qPrintable(QString::number(tested)));
        if (dropAfter < 0) {
            QCOMPARE(p.exitCode(), 0);
            QCOMPARE(result.value("sound").toBool(), true);
            QCOMPARE(result.value("good").toInteger(), tested);
            // The key must be there with a JSON null. A missing key reads as undefined, for which
            // isNull() is false.
            QVERIFY(result.value("firstBad").isNull());
        } else {
            QCOMPARE(p.exitCode(), 1);
            QCOMPARE(result.value("sound").toBool(), false);
            // One percent either way: for 3000000 the good size may lie between 2970000 and
            // 3030000.
            QVERIFY(qAbs(result.value("good").toInteger() - dropAfter) <= dropAfter / 100);
            const qint64 firstBad = result.value("firstBad").toInteger();
            // The first bad byte is pinned much closer, from 3000000 to 3000063. A missing value
            // would read as 0 and fail.
            QVERIFY2(firstBad >= dropAfter && firstBad < dropAfter + 64, qPrintable(QString::number(firstBad)));
        }
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("usage");
        const QString test = "Användning: tellmo-cli card test ROOT";
        QTest::newRow("no root") << QStringList{"card", "test"} << test;
        QTest::newRow("two roots") << QStringList{"card", "test", "/a/", "/b/"} << test;
        QTest::newRow("unknown option") << QStringList{"card", "test", "--fast", "/a/"} << test;
        // An unknown sub-command gets the usage of the whole card command, not that of card test.
        QTest::newRow("unknown card command")
            << QStringList{"card", "format", "/a/"} << "Användning: tellmo-cli card <list|remove|test>";
    }

    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, usage);
        QProcess p;
        p.start(kCli, args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.startsWith(usage), qPrintable(err));
    }

    // Not a card: refused with the card layer's message, nothing written.
    void folderThatIsNoCard()
    {
        TFakeMounts mounts;
        QProcess p;
        p.start(kCli, {"card", "test", mounts.path() + "/"});
        QVERIFY(p.waitForFinished(30000));
        // The command line is well formed, so the exit code is 1 and not the 2 of a usage error.
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(!QString::fromUtf8(p.readAllStandardError()).trimmed().isEmpty());
        QVERIFY(!QDir(mounts.path() + "/.tellmo-staging").exists());
    }

    void stoppedByCtrlC()
    {
        TSizedLyingCard card;
        // Eight times the card of reportsTheCard(), so that much remains to be done after the
        // first progress. A run that ended before the signal would not be reported as cancelled.
        QVERIFY2(card.mount(48 * kMiB, -1), qPrintable(card.fuse.errorString()));
        QProcess p;
        p.start(kCli, {"card", "test", card.root, "--json"});
        QVERIFY(p.waitForStarted());
        // Stopped once the first progress is written.
        QByteArray err;
        // Output is gathered piece by piece, as the percent sign may come in a later read. The
        // state check ends the loop if the program exits early.
        while (!err.contains(" %") && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        ::kill(pid_t(p.processId()), SIGINT);
        // The program has to catch the signal, clean up and end by itself: killed outright by
        // SIGINT, it would print no result to parse.
        QVERIFY(p.waitForFinished(60000));
        const QJsonObject result = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(result.value("cancelled").toBool(), true);
        QVERIFY(card.fuse.unmount());
        QCOMPARE(testsupport::FolderTree(card.files), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCardTestCommand)
#include "tst_CardTestCommand.moc"
