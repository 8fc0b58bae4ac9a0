// tellmo-cli copy killed, on every system (SIGKILL on Linux, TerminateProcess
// on Windows), over a card that holds earlier copies of the books it
// copies anew: whatever moment it strikes, by the files the run has told or
// by what it has written on the card, every book folder is its earlier copy
// or its new one, whole, a book file is gone only once every book is on
// the card, and the next run cleans up what the killed one left and
// finishes.
#include "InterruptedCopy.h"

#include <QTest>

using interrupted::TReplacedBooks;
using interrupted::TWatchedCopy;

class TestKilledCopy : public QObject
{
    Q_OBJECT
private slots:
    void killedRun_data()
    {
        // The moment of the kill: when the card reaches the state `until`
        // names (empty: by the files alone), then `thenMs` milliseconds
        // after the progress line of file `afterFile` (counted over the
        // run from 1; 0: after the start). The last rows fall into the last
        // file, the final waits and renames, or the deleting of the book
        // files.
        QTest::addColumn<QString>("until");
        QTest::addColumn<int>("afterFile");
        QTest::addColumn<int>("thenMs");
        QTest::addColumn<bool>("keepArchives");
        QTest::newRow("at the start") << "" << 0 << 5 << true;
        QTest::newRow("first file") << "" << 1 << 0 << false;
        QTest::newRow("third file") << "" << 3 << 0 << true;
        QTest::newRow("end of the first book") << "" << 8 << 0 << false;
        QTest::newRow("second book's audio") << "" << 12 << 0 << true;
        QTest::newRow("third book's first file") << "" << 17 << 0 << false;
        QTest::newRow("last file") << "" << 24 << 0 << false;
        QTest::newRow("last file, archives kept") << "" << 24 << 0 << true;
        QTest::newRow("after the last file") << "" << 24 << 20 << false;
        QTest::newRow("late") << "" << 24 << 40 << false;
        QTest::newRow("staging folder made") << "staging" << 0 << 0 << false;
        QTest::newRow("first new copy begun") << "new copy" << 0 << 0 << true;
        QTest::newRow("first book moved into place") << "1 in place" << 0 << 0 << false;
        QTest::newRow("between the second and third book") << "2 in place" << 0 << 0 << true;
        QTest::newRow("every book in place") << "3 in place" << 0 << 0 << false;
    }
    void killedRun()
    {
        QFETCH(QString, until);
        QFETCH(int, afterFile);
        QFETCH(int, thenMs);
        QFETCH(bool, keepArchives);
        TReplacedBooks books;
        QVERIFY2(books.ready(), qPrintable(books.setupError()));
        QVERIFY(afterFile <= books.totalFiles());
        QStringList args{"copy", "--folder", books.downloads(), "--to", books.root()};
        if (keepArchives)
            args << "--keep-archives";
        // The last rows may see the run end before the kill.
        bool mayEndFirst = afterFile == books.totalFiles();
        {
            TWatchedCopy copy(args);
            if (until == "staging") {
                QVERIFY2(copy.waitFor([&] { return QFileInfo::exists(books.stagingFolder()); }),
                         qPrintable(copy.err()));
            } else if (until == "new copy") {
                QVERIFY2(copy.waitFor([&] { return books.newCopyBegun(); }), qPrintable(copy.err()));
            } else if (until.endsWith(" in place")) {
                const int inPlace = until.section(' ', 0, 0).toInt();
                mayEndFirst = inPlace == int(books.books().size());
                QVERIFY2(copy.waitFor([&] { return books.booksInPlace() >= inPlace; }), qPrintable(copy.err()));
            }
            QVERIFY2(copy.waitForFile(afterFile), qPrintable(copy.err()));
            QTest::qSleep(thenMs);
            copy.kill();
            const int exitCode = copy.finish();
            QVERIFY2(exitCode == -2 || (mayEndFirst && exitCode == 0),
                     qPrintable(QStringLiteral("exit %1\n%2").arg(exitCode).arg(copy.err())));
            const QString untouched = books.problemWithUnreached(copy.err());
            QVERIFY2(untouched.isEmpty(), qPrintable(untouched));
        }
        const QString problem = books.problemWithBooks();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        if (!books.allArchivesKept()) {
            QVERIFY(!keepArchives);
            const QString notCopied = books.problemWithLatest();
            QVERIFY2(notCopied.isEmpty(), qPrintable("a book file went before its book was copied: " + notCopied));
        }

        // The next run finds the books whole, cleans up and puts the latest
        // in place.
        const testsupport::TCliRun again = testsupport::RunCli(
            {"copy", "--folder", books.downloads(), "--to", books.root(), "--keep-archives"});
        QVERIFY2(again.exitCode == 0, qPrintable(QStringLiteral("exit %1\n%2").arg(again.exitCode).arg(again.err)));
        QVERIFY(!QFileInfo::exists(books.stagingFolder()));
        const QString notLatest = books.problemWithLatest();
        QVERIFY2(notLatest.isEmpty(), qPrintable(notLatest));
        QCOMPARE(QDir(books.booksFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 books.books().size());
    }
};

QTEST_GUILESS_MAIN(TestKilledCopy)
#include "tst_KilledCopy.moc"
