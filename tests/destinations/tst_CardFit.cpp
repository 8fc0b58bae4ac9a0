// Whether marked books fit on a small card before a copy: the first book
// that does not fit and what it lacks, an earlier copy of a book giving
// its room, an erase first making room, and the verdict agreeing with the
// copy run's own check; the room of a book file read once until it changes.
#include "DestinationsFixture.h"

#include "CardFit.h"
#include "DestinationErrors.h"
#include "SmallFileSystem.h"

#include <QTest>

using TDisk = TFakeMounts::TDisk;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

} // namespace

class TestCardFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }

    // On an 8 MiB card: books of the sizes given (in MiB, list order), with
    // an earlier book of 5 MiB on the card ("Gammal", or the first book's
    // own earlier copy).
    void fit_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<bool>("oldIsFirstBook");
        QTest::addColumn<int>("firstMissing");
        QTest::addColumn<bool>("fitsAfterErase");
        QTest::newRow("one small book") << QList<qint64>{1} << false << -1 << true;
        QTest::newRow("the second is one too many") << QList<qint64>{1, 2} << false << 1 << true;
        QTest::newRow("the first too large") << QList<qint64>{4, 1} << false << 0 << true;
        QTest::newRow("not even on an erased card") << QList<qint64>{2, 7} << false << 1 << false;
        QTest::newRow("the earlier copy gives its room") << QList<qint64>{6} << true << -1 << true;
    }
    void fit()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(bool, oldIsFirstBook);
        QFETCH(int, firstMissing);
        QFETCH(bool, fitsAfterErase);
        TCopyWorld w;
        const QString mountPoint = w.mounts.path() + "/LITEN";
        TSmallFileSystem small(mountPoint, "8m");
        if (!small.isMounted())
            QSKIP("no right to mount a small file system here");
        const TFakeMount card = w.mounts.addCardAt(TDisk::RemovableUsb, mountPoint);
        const QString old = oldIsFirstBook ? QStringLiteral("B0 - CA0") : QStringLiteral("Gammal");
        QVERIFY(WriteAll(card.root + "$VRDTB/" + old + "/a.mp3", QByteArray(5 * kMiB, 'o')));

        std::vector<TFitBook> books;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const QString name = QStringLiteral("B%1").arg(i);
            const QString id = QStringLiteral("CA%1").arg(i);
            books.push_back({name, w.addBook(name + ".zip", id, 1, sizes.at(i) * kMiB), id, 0});
        }
        TBookRoomCache cache;
        const TCardFit fit = CheckCardFit(card.root, books, false, cache);
        QVERIFY(fit.known);
        QCOMPARE(fit.books, int(sizes.size()));
        QCOMPARE(fit.firstMissing, firstMissing);
        QCOMPARE(fit.fitsAfterErase, fitsAfterErase);
        if (firstMissing >= 0) {
            QCOMPARE(fit.firstMissingTitle, books.at(size_t(firstMissing)).title);
            QVERIFY(fit.lacking > 0 && fit.lacking < 8 * kMiB);
        } else {
            QVERIFY(fit.freeAfter > 0 && fit.freeAfter < 8 * kMiB);
        }

        // The copy run agrees: it refuses exactly when a book does not fit.
        w.scan();
        for (const TFitBook &book : books)
            w.setSelected(book.identifier, true);
        w.questions.answer = TQuestionAnswer::No;
        bool refused = false;
        try {
            w.run.doExtractBooks({card.root}, false);
        } catch (const EDestinationRefused &) {
            refused = true;
        }
        QCOMPARE(refused, firstMissing >= 0);
    }

    void sentences()
    {
        TCardFit fit;
        fit.books = 2;
        fit.known = true;
        fit.freeAfter = 3 * kMiB;
        QCOMPARE(TCardFitTexts::Text(fit, "KORT"),
                 QStringLiteral("De markerade böckerna får plats på minneskortet KORT; 3,0 Mb blir ledigt."));
        fit.firstMissing = 1;
        fit.firstMissingTitle = "Aniara";
        fit.lacking = kMiB / 2;
        fit.fitsAfterErase = true;
        QCOMPARE(TCardFitTexts::Text(fit, "KORT"),
                 QStringLiteral("Boken Aniara får inte plats på minneskortet KORT: det saknas 512,0 kb. Om kortet töms "
                                "först får alla markerade böcker plats."));
        fit.known = false;
        QVERIFY(TCardFitTexts::Text(fit, "KORT").startsWith("Minneskortet KORT anger inte hur mycket som är ledigt"));
        fit.books = 0;
        QCOMPARE(TCardFitTexts::Text(fit, "KORT"), QString());
    }

    // A book file is read again only once it has changed.
    void roomFollowsTheBookFile()
    {
        QTemporaryDir downloads;
        const QString zip = downloads.filePath("A.zip");
        testsupport::WriteBookTitledById(zip, "CA1", 1, 100000);
        TBookRoomCache cache;
        const std::int64_t first = cache.Room(zip, "A - CA1", "vfat", 4096);
        QVERIFY(first >= 100000);
        QCOMPARE(cache.Room(zip, "A - CA1", "vfat", 4096), first);
        testsupport::WriteBookTitledById(zip, "CA1", 1, 300000); // another size
        QVERIFY(cache.Room(zip, "A - CA1", "vfat", 4096) >= 300000);
        QVERIFY(QFile::resize(zip, 10));
        QCOMPARE(cache.Room(zip, "A - CA1", "vfat", 4096), std::int64_t(0));
    }
};

QTEST_GUILESS_MAIN(TestCardFit)
#include "tst_CardFit.moc"
