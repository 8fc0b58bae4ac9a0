// A copy run onto cards that lie (a FUSE file system of the tests' own, see
// LyingCard.h): a card that drops what is written past its true size, and
// one that flips a byte on read. The kernel's cache holds what was written,
// so only a read from the card itself finds the lie. A book the card does
// not give back leaves no book folder and keeps its book file; an honest
// card of the same kind takes the book and the book file goes.
#include "DestinationsFixture.h"

#include "DestinationErrors.h"
#include "LyingCard.h"

#include <QTest>

using TDisk = TFakeMounts::TDisk;

class TestCardReadBack : public QObject
{
    Q_OBJECT

private slots:
    void init() { LYINGCARD_SKIP_IF_UNAVAILABLE(); }

    void bookThatDoesNotReadBackKeepsItsBookFile_data()
    {
        // The card keeps the first `dropAfter` bytes written to it, or, when
        // -1, flips a byte of the file `flip` on every read.
        QTest::addColumn<qint64>("dropAfter");
        QTest::addColumn<QString>("flip");
        QTest::addColumn<QString>("badFile"); // empty: the card is honest
        QTest::addColumn<bool>("earlierCopy");

        const qint64 terabyte = qint64(1) << 40;
        QTest::newRow("honest card") << terabyte << QString() << QString() << false;
        QTest::newRow("honest card, a copy there") << terabyte << QString() << QString() << true;
        QTest::newRow("drops writes past 20 kB") << qint64(20000) << QString() << "dtb_0001.mp3" << false;
        QTest::newRow("drops writes, a copy there") << qint64(20000) << QString() << "dtb_0001.mp3" << true;
        QTest::newRow("flips a byte of ncc.html") << qint64(-1) << "ncc.html"
                                                  << "ncc.html" << false;
        QTest::newRow("flips a byte of the audio") << qint64(-1) << "dtb_0001.mp3"
                                                   << "dtb_0001.mp3" << false;
    }

    void bookThatDoesNotReadBackKeepsItsBookFile()
    {
        QFETCH(qint64, dropAfter);
        QFETCH(QString, flip);
        QFETCH(QString, badFile);
        QFETCH(bool, earlierCopy);

        TCopyWorld w;
        const QString files = w.mounts.path() + "/files";
        const QString mountPoint = w.mounts.path() + "/KORT";
        QVERIFY(QDir().mkpath(files) && QDir().mkpath(mountPoint));
        const QString bookFolder = "$VRDTB/Bok - CA12345/";
        if (earlierCopy)
            QVERIFY(WriteAll(files + "/" + bookFolder + "ncc.html", "earlier copy"));
        TLyingCard card;
        const bool honest = badFile.isEmpty();
        QVERIFY2(dropAfter >= 0 ? card.mountDroppingAfter(files, mountPoint, dropAfter)
                                : card.mountFlipping(files, mountPoint, flip),
                 qPrintable(card.errorString()));
        const TFakeMount mount = w.mounts.addCardAt(TDisk::RemovableUsb, mountPoint, "vfat");
        const QString zip = w.addBook("Bok.zip", "CA12345", 1, 70000);
        w.scan();

        QString error;
        try {
            QVERIFY(w.run.doExtractBooks({mount.root}, true));
        } catch (const ECopyError &e) {
            error = e.Message();
        }
        QVERIFY2(card.unmount(), qPrintable(card.errorString()));

        // The check is shown as a step of its own, after the book's files.
        QVERIFY(w.progress.events.contains("step:" + TCopyRun::CheckingStep().arg("Bok.zip")));
        if (honest) {
            QCOMPARE(error, QString());
            QCOMPARE(CardTree(files),
                     (QStringList{"$VRDTB/", bookFolder, bookFolder + "dtb_0001.mp3", bookFolder + "dtb_0001.smil",
                                  bookFolder + "master.smil", bookFolder + "ncc.html"}));
            QCOMPARE(ReadAll(files + "/" + bookFolder + "dtb_0001.mp3").size(), 70000);
            QVERIFY(!QFile::exists(zip));
            return;
        }
        // The message names the card, the book and the file, and says why.
        QVERIFY2(error.contains("Minneskortet " + mountPoint + " ger inte tillbaka det som skrevs"), qPrintable(error));
        QVERIFY2(error.contains("filen " + badFile + " i boken Bok.zip"), qPrintable(error));
        QVERIFY2(error.contains("Boken har tagits bort från kortet och bokfilen finns kvar."), qPrintable(error));
        // No book folder, nothing left in staging, the book file kept.
        QCOMPARE(CardTree(files), QStringList{"$VRDTB/"});
        QVERIFY(QFile::exists(zip));
        QCOMPARE(w.table.RecordCount(), 1);
        QVERIFY(!w.notes.shown.contains(TCopyRun::DoneTitle + "|" + TCopyRun::DoneMessage()));
    }
};

QTEST_GUILESS_MAIN(TestCardReadBack)
#include "tst_CardReadBack.moc"
