// The test of a card itself, on cards of a few MiB that say how big they
// are (the tests' FUSE card, see LyingCard.h): an honest card passes; a card
// that keeps only its first N bytes, or flips a byte, is found with its true
// capacity and the first offset that does not read back. The test files go
// whatever happens: at the end, when cancelled at any moment, and when an
// earlier test was killed; a card held by a copy run is refused.
#include "DestinationsFixture.h"

#include "CardRun.h"
#include "CardTest.h"
#include "DestinationErrors.h"
#include "LyingCard.h"

#include <QTest>

namespace {

constexpr qint64 kMiB = qint64(1) << 20;

} // namespace

class TestCardTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { LYINGCARD_SKIP_IF_UNAVAILABLE(); }

    void findsWhatTheCardHolds_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("used");      // bytes of a book on the card before the test
        QTest::addColumn<qint64>("dropAfter"); // -1: every write kept
        QTest::addColumn<QString>("flip");     // a test file that reads back with a byte flipped
        QTest::addColumn<qint64>("fileSize");  // of each test file

        QTest::newRow("honest card") << 6 * kMiB << qint64(0) << qint64(-1) << QString() << qint64(TCardTest::FileSize);
        QTest::newRow("honest card, 1 MiB files") << 6 * kMiB << qint64(0) << qint64(-1) << QString() << kMiB;
        QTest::newRow("honest card with a book on it")
            << 6 * kMiB << 2 * kMiB + 123 << qint64(-1) << QString() << qint64(TCardTest::FileSize);
        QTest::newRow("keeps 3.5 MiB of 8") << 8 * kMiB << qint64(0) << 3 * kMiB + kMiB / 2 + 1000 << QString() << kMiB;
        QTest::newRow("keeps 5 MB of 8 MiB, one file")
            << 8 * kMiB << qint64(0) << qint64(5000000) << QString() << qint64(TCardTest::FileSize);
        QTest::newRow("flips a byte of the only file")
            << 6 * kMiB << qint64(0) << qint64(-1) << "0000.tst" << qint64(TCardTest::FileSize);
        QTest::newRow("flips a byte of the third file") << 6 * kMiB << qint64(0) << qint64(-1) << "0002.tst" << kMiB;
    }

    void findsWhatTheCardHolds()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, used);
        QFETCH(qint64, dropAfter);
        QFETCH(QString, flip);
        QFETCH(qint64, fileSize);

        TSizedLyingCard card;
        const QByteArray book(used, 'b');
        if (used > 0)
            QVERIFY(WriteAll(card.files + "/$VRDTB/Bok/ncc.html", book));
        QVERIFY2(card.mount(size, dropAfter, flip), qPrintable(card.fuse.errorString()));
        const QStringList before = CardTree(card.files);

        std::int64_t lastDone = -1;
        std::int64_t lastTotal = 0;
        bool forward = true;
        TCardTestEvents events;
        events.progress = [&](std::int64_t ADone, std::int64_t ATotal) {
            forward = forward && ADone > lastDone && ADone <= ATotal;
            lastDone = ADone;
            lastTotal = ATotal;
        };
        const TCardTestResult result = TCardTest::Run(card.root, events, fileSize);
        QVERIFY2(card.fuse.unmount(), qPrintable(card.fuse.errorString()));

        // Nothing left behind, the book untouched.
        QCOMPARE(CardTree(card.files), before);
        if (used > 0)
            QCOMPARE(ReadAll(card.files + "/$VRDTB/Bok/ncc.html"), book);
        QVERIFY(forward);
        QCOMPARE(lastDone, lastTotal);
        QVERIFY(!result.cancelled);

        // The whole free space was tested: all but what the card's own
        // folders take.
        const qint64 free = size - used;
        QVERIFY2(result.tested <= free && result.tested >= free - 64 * 1024,
                 qPrintable(QString::number(result.tested)));
        if (dropAfter >= 0) {
            QVERIFY(!result.Sound());
            // The true capacity within 1 %, and the first byte that was
            // dropped (unless the data happened to hold a zero there).
            QVERIFY2(qAbs(result.good - dropAfter) <= dropAfter / 100, qPrintable(QString::number(result.good)));
            QVERIFY2(result.firstBad >= dropAfter && result.firstBad < dropAfter + 64,
                     qPrintable(QString::number(result.firstBad)));
        } else if (!flip.isEmpty()) {
            QVERIFY(!result.Sound());
            // The byte in the middle of the file, in one bad sector.
            const qint64 fileStart = flip.left(4).toLongLong() * fileSize;
            const qint64 fileLength = qMin(fileSize, result.tested - fileStart);
            QCOMPARE(result.firstBad, fileStart + fileLength / 2);
            QCOMPARE(result.good, result.tested - 4096);
        } else {
            QVERIFY(result.Sound());
            QCOMPARE(result.good, result.tested);
            QCOMPARE(result.firstBad, qint64(-1));
        }
    }

    // Cancelled after AAt of the steps (the write is the first half):
    // nothing stays on the card.
    void cancelLeavesNothing_data()
    {
        QTest::addColumn<double>("at");
        QTest::newRow("at the first block") << 0.0;
        QTest::newRow("while writing") << 0.3;
        QTest::newRow("once everything is written") << 0.5;
        QTest::newRow("while reading back") << 0.8;
    }

    void cancelLeavesNothing()
    {
        QFETCH(double, at);
        TSizedLyingCard card;
        QVERIFY2(card.mount(6 * kMiB), qPrintable(card.fuse.errorString()));
        bool stop = false;
        std::int64_t stoppedAt = -1;
        TCardTestEvents events;
        events.progress = [&](std::int64_t ADone, std::int64_t ATotal) {
            if (!stop && ADone >= std::int64_t(at * double(ATotal))) {
                stop = true;
                stoppedAt = ADone;
            }
        };
        events.cancelled = [&] { return stop; };
        const TCardTestResult result = TCardTest::Run(card.root, events, kMiB);
        QVERIFY(result.cancelled);
        QVERIFY(!result.Sound());
        QVERIFY(stoppedAt >= 0);
        QVERIFY(card.fuse.unmount());
        QCOMPARE(CardTree(card.files), QStringList());
    }

    // A copy run holds the card: the test is refused and takes nothing.
    void cardHeldByACopyIsRefused()
    {
        TSizedLyingCard card;
        QVERIFY2(card.mount(4 * kMiB), qPrintable(card.fuse.errorString()));
        {
            TCardRun copy(card.root);
            bool asked = false;
            TCardTestEvents events;
            events.progress = [&](std::int64_t, std::int64_t) { asked = true; };
            try {
                TCardTest::Run(card.root, events);
                QFAIL("the test ran on a card held by a copy");
            } catch (const EDestinationRefused &e) {
                QCOMPARE(e.Message(), TCardRun::BusyMessage().arg(card.root));
            }
            QVERIFY(!asked);
        }
        QVERIFY(card.fuse.unmount());
        QCOMPARE(CardTree(card.files), QStringList());
    }

    // What a test killed midway left is cleaned first and tested as free.
    void filesOfAKilledTestAreCleaned()
    {
        TSizedLyingCard card;
        QVERIFY(WriteAll(card.files + "/.tellmo-staging/run-0123456789abcdef/cardtest/0000.tst",
                         QByteArray(3 * kMiB, 'x')));
        QVERIFY(WriteAll(card.files + "/.tellmo-staging/run-0123456789abcdef/lock", QByteArray()));
        QVERIFY2(card.mount(5 * kMiB), qPrintable(card.fuse.errorString()));
        const TCardTestResult result = TCardTest::Run(card.root, {});
        QVERIFY(card.fuse.unmount());
        QVERIFY(result.Sound());
        QVERIFY2(result.tested >= 5 * kMiB - 64 * 1024, qPrintable(QString::number(result.tested)));
        QCOMPARE(CardTree(card.files), QStringList());
    }

    // A card pulled out in the middle is said to be gone, not to lie.
    void pulledCardIsGoneNotBad_data()
    {
        QTest::addColumn<double>("at");
        QTest::newRow("while writing") << 0.2;
        QTest::newRow("while reading back") << 0.7;
    }

    void pulledCardIsGoneNotBad()
    {
        QFETCH(double, at);
        TSizedLyingCard card;
        QVERIFY2(card.mount(6 * kMiB), qPrintable(card.fuse.errorString()));
        bool pulled = false;
        TCardTestEvents events;
        events.progress = [&](std::int64_t ADone, std::int64_t ATotal) {
            if (!pulled && ADone >= std::int64_t(at * double(ATotal))) {
                pulled = true;
                card.fuse.pull();
                card.mounts.removeMount(card.described);
            }
        };
        try {
            TCardTest::Run(card.root, events, kMiB);
            QFAIL("a test on a pulled card ended with a result");
        } catch (const ECopyError &e) {
            QVERIFY2(e.Message().startsWith("Minneskortet " + card.root + " togs bort eller byttes ut under testet."),
                     qPrintable(e.Message()));
        }
        QVERIFY(pulled);
    }

    void fullCardIsRefused()
    {
        TSizedLyingCard card;
        QVERIFY(WriteAll(card.files + "/$VRDTB/Bok/a.mp3", QByteArray(2 * kMiB, 'a')));
        QVERIFY2(card.mount(2 * kMiB), qPrintable(card.fuse.errorString()));
        try {
            TCardTest::Run(card.root, {});
            QFAIL("a full card was tested");
        } catch (const ECopyError &e) {
            QCOMPARE(e.Message(), TCardTest::NoFreeSpaceMessage().arg(card.root));
        }
        QVERIFY(card.fuse.unmount());
        QCOMPARE(CardTree(card.files), (QStringList{"$VRDTB/", "$VRDTB/Bok/", "$VRDTB/Bok/a.mp3"}));
    }
};

QTEST_GUILESS_MAIN(TestCardTest)
#include "tst_CardTest.moc"
