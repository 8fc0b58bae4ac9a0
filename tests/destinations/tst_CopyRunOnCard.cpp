// A copy run on one card, on every system: a cancelled run, a refused book
// and a spoilt entry change nothing on the card and take no book file; the
// same book copied twice replaces its earlier copy in the same folder.
#include "CopyWorld.h"

#include "DestinationErrors.h"
#include "TestCard.h"

#include <QTest>

namespace {

using World = TCopyWorldOf<TestCard>;

} // namespace

class TestCopyRunOnCard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
        GlobalLog();
    }
    void init() { GlobalLog().ClearLines(); }

    void cancelChangesNothing()
    {
        World w;
        const QString card = w.mounts.root();
        WriteAll(card + "$VRDTB/01 - Gammal - X/ncc.html", "old");
        w.addBook("A.zip", "CAA");
        w.scan();
        const QStringList before = Tree(card);
        w.questions.answer = TQuestionAnswer::Cancel;
        QVERIFY(!w.run.doExtractBooks({card}, true));
        QCOMPARE(Tree(card), before);
        QCOMPARE(Tree(w.downloads.path()), QStringList{"A.zip"});
        QVERIFY(w.progress.events.isEmpty());
        QVERIFY(w.notes.shown.isEmpty());
    }

    void sameBookTwiceLandsInTheSameFolder()
    {
        World w;
        const QString card = w.mounts.root();
        w.addBook("A.zip", "CAA");
        w.scan();
        QVERIFY(w.run.doExtractBooks({card}, false));
        const QString ncc = card + "$VRDTB/A - CAA/ncc.html";
        const QByteArray original = ReadAll(ncc);
        WriteAll(ncc, "changed on the card");
        QVERIFY(w.run.doExtractBooks({card}, false));
        QCOMPARE(World::BookFolders(card), QStringList{"A - CAA"});
        QCOMPARE(ReadAll(ncc), original);
    }

    void unsafeBookStopsTheRunBeforeAnythingChanges()
    {
        World w;
        const QString card = w.mounts.root();
        WriteAll(card + "$VRDTB/01 - Gammal - X/ncc.html", "old");
        w.settings.FUseCustomSorting = true;
        w.addBook("A.zip", "CAA");
        testsupport::BookSpec spec;
        spec.identifier = "CAB";
        spec.extraEntries = {{"../../evil.txt", "evil"}};
        testsupport::WriteBook(w.download("B.zip"), spec);
        w.scan();
        w.questions.answer = TQuestionAnswer::Yes;
        const QStringList before = Tree(card);
        try {
            w.run.doExtractBooks({card}, true);
            QFAIL("an unsafe book was taken");
        } catch (const ECopyError &e) {
            QVERIFY2(e.Message().contains("B.zip") && e.Message().contains("../../evil.txt"), qPrintable(e.Message()));
        }
        QCOMPARE(Tree(card), before);
        QCOMPARE(Tree(w.downloads.path()), (QStringList{"A.zip", "B.zip"}));
        QVERIFY(w.notes.shown.isEmpty());
    }

    void crcMismatchStopsTheRun()
    {
        World w;
        const QString card = w.mounts.root();
        w.settings.FUseCustomSorting = true;
        w.addBook("A.zip", "CAA");
        testsupport::BookSpec spec;
        spec.identifier = "CAB";
        const QByteArray marker = "SPOILT-AUDIO-ENTRY";
        spec.extraEntries = {{"z.mp3", marker + QByteArray(50000, 'z'), -1, false, false}};
        testsupport::WriteBook(w.download("B.zip"), spec);
        SpoilStoredEntry(w.download("B.zip"), marker);
        w.addBook("C.zip", "CAC");
        w.scan();
        try {
            w.run.doExtractBooks({card}, true);
            QFAIL("a spoilt entry was accepted");
        } catch (const ECopyError &e) {
            QVERIFY2(e.Message().contains("z.mp3") && e.Message().contains("CRC"), qPrintable(e.Message()));
        }
        // The book before stays whole; the failed one leaves no folder; no
        // book file goes, no notification comes, the panel is hidden.
        QCOMPARE(World::BookFolders(card), QStringList{"01 - A - CAA"});
        QCOMPARE(Tree(card + "$VRDTB/01 - A - CAA").size(), 4);
        QCOMPARE(Tree(w.downloads.path()), (QStringList{"A.zip", "B.zip", "C.zip"}));
        QVERIFY(w.notes.shown.isEmpty());
        QCOMPARE(w.progress.events.last(), QStringLiteral("hide"));
    }
};

QTEST_GUILESS_MAIN(TestCopyRunOnCard)
#include "tst_CopyRunOnCard.moc"
