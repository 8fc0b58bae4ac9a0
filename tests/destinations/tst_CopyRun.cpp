// The copy run where it needs Linux's stand-ins: Go with no card or two,
// every book onto two cards, a card pulled out in the middle of a run,
// links where the run would write, the limits of the card's file system
// and the room on a small one, and ejecting through a mock disk service.
// The run on one card is destinations.CopyRunOnCard, on every system.
// Not under Windows: several cards, a pulled card, file system types, links, a small file system, a private bus
#include "DestinationsFixture.h"

#include "CardLayout.h"
#include "CardRun.h"
#include "DestinationErrors.h"
#include "LoggedTestCase.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"
#include "SmallFileSystem.h"

#include <QTest>

using TDisk = TFakeMounts::TDisk;

namespace {

// The recorded notification reads as title, a bar, then text. Comparing the whole list of shown
// notes with this one entry also proves that no failure was notified.
const QString kDone = QStringLiteral("Tellmo Vuzoruzize|Alla böcker har kopierats");
} // namespace

// The class has no fields. Each test builds its own TCopyWorld with its own mounts, downloads,
// settings and recorded questions and notes, so the tests can be run singly or in another order.
class TestCopyRun : public TLoggedTestCase
{
    Q_OBJECT
private slots:
    // doGo is passed no card and has to settle on the one destination itself. The test follows it
    // through copying, deleting the book file and ejecting.
    void goWithAutoEject()
    {
        PRIVATEBUS_SKIP_IF_UNAVAILABLE();
        TCopyWorld w;
        const TFakeMount card = w.mounts.addCard(TDisk::RemovableUsb, "Kort, 1");
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        const auto blocks = udisks.addCard(card);
        w.settings.FAutoEject = true;
        w.addBook("A.zip", "CAA");
        w.scan();
        w.destinations.doCheckForCard();

        w.run.doGo();

        QCOMPARE(TCopyWorld::BookFolders(card), QStringList{"A - CAA"});
        QCOMPARE(CardTree(w.downloads.path()), QStringList());
        // The list is compared in order: the block device is unmounted before its drive is
        // ejected, and each is called once.
        QCOMPARE(udisks.removalCalls(), (QStringList{blocks.block + " Unmount", blocks.drive + " Eject"}));
        QCOMPARE(w.notes.shown, QStringList{kDone});
        // The need to eject is still reported although both calls to the disk service were made.
        QVERIFY(w.destinations.doHasNeedToEjectCard());
    }

    void goNeedsExactlyOneCard_data()
    {
        QTest::addColumn<int>("cards");
        QTest::newRow("no card") << 0;
        QTest::newRow("two cards") << 2;
    }
    // With no card the last loop has nothing to look at, so the untouched A.zip and the unasked
    // question carry that row.
    void goNeedsExactlyOneCard()
    {
        QFETCH(int, cards);
        TCopyWorld w;
        QList<TFakeMount> mounts;
        for (int i = 0; i < cards; ++i)
            mounts << w.mounts.addCard(TDisk::RemovableUsb, QStringLiteral("K%1").arg(i));
        w.addBook("A.zip", "CAA");
        w.scan();
        w.destinations.doCheckForCard();
        try {
            w.run.doGo();
            QFAIL("not refused");
        } catch (const EDestinationRefused &e) {
            QCOMPARE(e.Message(), QStringLiteral("Implicit start kräver exakt en destination"));
        }
        // The refusal comes before the question about emptying the card, so the user is not asked
        // about a run that cannot start.
        QVERIFY(w.questions.asked.isEmpty());
        QCOMPARE(CardTree(w.downloads.path()), QStringList{"A.zip"});
        for (const TFakeMount &m : mounts)
            QCOMPARE(CardTree(m.root), QStringList());
    }

    void everyBookOntoEveryCard()
    {
        TCopyWorld w;
        const TFakeMount e = w.mounts.addCard(TDisk::RemovableUsb, "E kort, ett");
        const TFakeMount f = w.mounts.addCard(TDisk::SdCard, "F kort två");
        w.settings.FUseCustomSorting = true;
        w.addBook("A.zip", "CAA");
        w.addBook("B.zip", "CAB");
        w.scan();
        w.destinations.doCheckForCard();
        // With two cards present the last entry is the one for all drives; the check below stops
        // the test if that order changes.
        const TDestinationEntry all = w.destinations.Entries().back();
        QVERIFY(all.AllDrives);
        // Read before the run, because a finished run takes the copied books' rows out of the
        // table and FindById would then find nothing.
        const qint64 sizes = w.table.FindById("CAA")->contentSize + w.table.FindById("CAB")->contentSize;

        // A drop on "Alla" copies onto the roots it stands for.
        QVERIFY(w.run.doExtractBooks(all.Roots, true));

        // Runs of files in the same folder are folded into one entry, which leaves the order in
        // which folders were filled. A folder that was left and returned to would show up twice
        // and fail the comparison.
        QStringList targets;
        for (const QString &file : w.progress.files) {
            const QString folder = QFileInfo(file).path();
            if (targets.isEmpty() || targets.back() != folder)
                targets << folder;
        }
        // The order is book by book, and card by card within each book. The numbers 01 and 02
        // follow the book, so they are the same on both cards.
        QCOMPARE(targets, (QStringList{e.root + "$VRDTB/01 - A - CAA", f.root + "$VRDTB/01 - A - CAA",
                                       e.root + "$VRDTB/02 - B - CAB", f.root + "$VRDTB/02 - B - CAB"}));
        // Every card gets its own copy of the bytes, so two cards double the maximum.
        QCOMPARE(w.progress.maximum, 2 * sizes);
        QCOMPARE(CardTree(e.root), CardTree(f.root));
        QCOMPARE(CardTree(w.downloads.path()), QStringList());
        for (const TDestinationEntry &entry : w.destinations.Entries())
            QVERIFY(entry.NeedToEjectCard);
    }

    void cardPulledOutMidRun()
    {
        TCopyWorld w;
        const TFakeMount card = w.mounts.addCard(TDisk::RemovableUsb);
        w.settings.FUseCustomSorting = true;
        w.addBook("A.zip", "CAA");
        w.addBook("B.zip", "CAB");
        w.scan();
        // The step named B.zip comes when A is already whole on the card. Only the mount is
        // removed: the folder behind it can still be read below, so the run has to notice the
        // changed mounts rather than wait for a failed write.
        w.progress.onStep = [&](const QString &AStep) {
            if (AStep == "B.zip")
                w.mounts.removeMount(card);
        };
        try {
            w.run.doExtractBooks({card.root}, true);
            QFAIL("a run onto a pulled card went on");
        } catch (const ECopyError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), TCardRun::CardChangedMessage().arg(card.root));
        }
        QCOMPARE(TCopyWorld::BookFolders(card), QStringList{"01 - A - CAA"});
        // A.zip stays although its copy was finished, since book files are deleted only after the
        // whole run has succeeded.
        QCOMPARE(CardTree(w.downloads.path()), (QStringList{"A.zip", "B.zip"}));
        QVERIFY(w.notes.shown.isEmpty());
    }

    // A link where the run would write, and two books that would meet in
    // one folder, stop the run before anything changes.
    void refusedCards_data()
    {
        QTest::addColumn<QString>("linkPath"); // relative to the card root; empty: none
        QTest::addColumn<bool>("erase");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("books folder a link") << "$VRDTB" << false << "är en länk";
        QTest::newRow("book folder a link") << "$VRDTB/A - CAA" << false << "är en länk";
        QTest::newRow("layout folder a link, erasing") << "$VRText" << true << "är en länk";
        // The names differ as given, "Bok? - x_" and "Bok_ - x?", but both become "Bok_ - x_" once
        // the question mark is replaced.
        QTest::newRow("two books in one folder") << "" << false << "skulle hamna i samma mapp";
    }
    void refusedCards()
    {
        QFETCH(QString, linkPath);
        QFETCH(bool, erase);
        QFETCH(QString, refusal);
        TCopyWorld w;
        const TFakeMount card = w.mounts.addCard(TDisk::RemovableUsb);
        // The link's target lies outside the card, so a run that followed the link would add or
        // remove something beside keep.txt.
        QTemporaryDir outside;
        WriteAll(outside.filePath("keep.txt"), "outside");
        if (!linkPath.isEmpty()) {
            // Only the parent is made as a real folder; the last part of the path must be free for
            // the link itself.
            QVERIFY(QDir().mkpath(QFileInfo(card.root + linkPath).path()));
            QVERIFY(QFile::link(outside.path(), card.root + linkPath));
            w.addBook("A.zip", "CAA");
        } else {
            w.addBook("Bok?.zip", "x_");
            w.addBook("Bok_.zip", "x?");
        }
        w.scan();
        w.questions.answer = erase ? TQuestionAnswer::Yes : TQuestionAnswer::No;
        // Taken after the link is in place, so the later comparison also shows that the link was
        // left alone.
        const QStringList before = CardTree(card.root);
        const QStringList books = CardTree(w.downloads.path());
        try {
            w.run.doExtractBooks({card.root}, true);
            QFAIL("not refused");
        } catch (const EDestinationRefused &e) {
            QVERIFY2(e.Message().contains(refusal), qPrintable(e.Message()));
        }
        QCOMPARE(CardTree(card.root), before);
        QCOMPARE(CardTree(w.downloads.path()), books);
        QCOMPARE(CardTree(outside.path()), QStringList{"keep.txt"});
    }

    void checks_data()
    {
        // A plan checked without running: the card's file system, the size
        // of the book's largest file and of all its files.
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("refusal"); // the message's start, empty when allowed
        // 2^32 - 1 bytes, the largest file FAT32 can hold; one byte more is refused on vfat but
        // allowed on exfat.
        const qint64 limit = 4294967295LL;
        QTest::newRow("FAT file at the limit") << "vfat" << limit << limit << "";
        QTest::newRow("FAT file above the limit")
            << "vfat" << limit + 1 << limit + 1 << "Filen big.mp3 i boken A.zip är för stor";
        QTest::newRow("exFAT file above the limit") << "exfat" << limit + 1 << limit + 1 << "";
        QTest::newRow("more than the card holds")
            << "exfat" << qint64(1) << (qint64(1) << 60) << "Böckerna får inte plats på minneskortet";
    }
    // The plan is filled in by hand and no book is written, so sizes of 4 GiB and more cost no
    // disk space.
    void checks()
    {
        QFETCH(QString, fileSystem);
        QFETCH(qint64, largest);
        QFETCH(qint64, total);
        QFETCH(QString, refusal);
        TCopyWorld w;
        const TFakeMount card = w.mounts.addCard(TDisk::RemovableUsb, "KORT", fileSystem);
        TCopyPlan plan;
        plan.destinations = {card.root};
        TCopyBook book;
        book.fileName = w.download("A.zip");
        book.folderPaths = {card.root + "$VRDTB/A - CAA"};
        book.largestFile = largest;
        book.largestFileName = "big.mp3";
        // The two sizes add up to the total: the row for a full card gives 1 and 2^60 - 1 bytes,
        // the FAT rows give the large file and 0.
        book.fileSizes = {largest, total - largest};
        book.relativePaths = {"big.mp3", "rest.mp3"};
        book.size = total;
        plan.books.push_back(book);
        try {
            w.run.CheckPlan(plan);
            QVERIFY2(refusal.isEmpty(), "not refused");
        } catch (const EDestinationRefused &e) {
            // The empty check is needed because startsWith is true for an empty string, which
            // would let an unexpected refusal pass.
            QVERIFY2(!refusal.isEmpty() && e.Message().startsWith(refusal), qPrintable(e.Message()));
        }
    }

    void roomOnASmallCard_data()
    {
        QTest::addColumn<bool>("erase");
        QTest::addColumn<bool>("fits");
        QTest::newRow("old books stay: no room") << false << false;
        QTest::newRow("old books erased: room") << true << true;
    }
    // The card has 4 MiB, 4194304 bytes. The old and the new book take at least 2500000 each, so
    // together they need over 5000000 and cannot both fit, while one alone can. The erasing row
    // passes only if the room the old book gives back is counted.
    void roomOnASmallCard()
    {
        QFETCH(bool, erase);
        QFETCH(bool, fits);
        TCopyWorld w;
        const QString mountPoint = w.mounts.path() + "/LITEN";
        // Declared after w and so destroyed before it, as the mount point lies under the path of
        // w.mounts.
        TSmallFileSystem small(mountPoint, "4m");
        if (!small.isMounted())
            QSKIP("no right to mount a small file system here");
        const TFakeMount card = w.mounts.addCardAt(TDisk::RemovableUsb, mountPoint);
        // Written after mounting, so that the old book takes room on the small file system and not
        // in the folder beneath it.
        QVERIFY(WriteAll(card.root + "$VRDTB/01 - Gammal - X/a.mp3", QByteArray(2500000, 'o')));
        w.addBook("A.zip", "CAA", 1, 2500000);
        w.scan();
        w.questions.answer = erase ? TQuestionAnswer::Yes : TQuestionAnswer::No;
        const QStringList before = CardTree(card.root);
        try {
            w.run.doExtractBooks({card.root}, true);
            QVERIFY2(fits, "not refused");
            QCOMPARE(TCopyWorld::BookFolders(card), QStringList{"A - CAA"});
        } catch (const EDestinationRefused &e) {
            QVERIFY2(!fits, qPrintable(e.Message()));
            QVERIFY2(e.Message().startsWith("Böckerna får inte plats på minneskortet " + card.root),
                     qPrintable(e.Message()));
            // The room is checked before anything is written: the old book is still there and no
            // part of the new one is.
            QCOMPARE(CardTree(card.root), before);
            QCOMPARE(CardTree(w.downloads.path()), QStringList{"A.zip"});
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCopyRun)
#include "tst_CopyRun.moc"
