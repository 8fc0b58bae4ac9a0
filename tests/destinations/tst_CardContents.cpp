// The books on a card as the card's contents window and `tellmo-cli card
// list` show them: what each book folder's own files say, the folder's name
// when they say nothing, the player's order, and links never followed; and
// removing one book: whole or not at all, refused while a run holds the
// card or once the card is gone.
#include "DestinationsFixture.h"

#include "BookGenerator.h"
#include "CardContents.h"
#include "CardFolders.h"
#include "CardRun.h"
#include "DestinationErrors.h"
#include "FakeMounts.h"
#include "LoggedTestCase.h"

#include <QTest>

using TDisk = TFakeMounts::TDisk;
using namespace testsupport;

namespace {

// Sets only the three texts and leaves the rest of TBookSpec at its defaults, under which putBook
// writes both ncc.html and master.smil. A test that wants another kind of book changes the
// returned spec before handing it to putBook.
TBookSpec spec(const QString &ATitle, const QString &AAuthor, const QString &ANarrator)
{
    TBookSpec s;
    s.title = ATitle;
    s.author = AAuthor;
    s.narrator = ANarrator;
    return s;
}

// A book folder on the card as a copy run leaves it.
void putBook(const QString &ARoot, const QString &AFolder, const TBookSpec &AS)
{
    // Nothing is put between ARoot and "$VRDTB", so ARoot must end with a slash.
    // QTemporaryDir::path() returns none, unlike a card's root.
    const QString at = ARoot + "$VRDTB/" + AFolder + "/";
    // A failed QVERIFY returns from this helper alone: the test is marked as failed, but its own
    // function runs on with a half-written book.
    if (AS.withMasterSmil)
        QVERIFY(WriteAll(at + (AS.upperCaseNames ? "MASTER.SMIL" : "master.smil"), MasterSmilBytes(AS)));
    if (AS.withNcc)
        QVERIFY(WriteAll(at + (AS.upperCaseNames ? "NCC.HTML" : "ncc.html"), NccHtmlBytes(AS)));
    // Written whatever the spec says, so the book folder exists even with both withNcc and
    // withMasterSmil off. It lies one folder down, so a book's size reaches these 10000 bytes only
    // if subfolders are counted.
    QVERIFY(WriteAll(at + "a/dtb_0001.mp3", QByteArray(10000, 'x')));
}

// "folder|title|author|narrator" per book, in the order listed.
QStringList shown(const TCardContents &AContents)
{
    // Joins the title as it was read, not shownTitle(), so the fallback to the folder's name stays
    // visible as a gap: a book with nothing readable gives "Boken|||".
    QStringList out;
    for (const TCardBook &b : AContents.books)
        out << QStringList{b.folder, b.title, b.author, b.narrator}.join('|');
    return out;
}

} // namespace

// Each test function sets up its own TFakeMounts, so no card or mount passes from one test to the
// next and they can run alone or in any order.
class TestCardContents : public TLoggedTestCase
{
    Q_OBJECT
private slots:
    // What a book folder holds decides what is shown of it.
    void bookFields_data()
    {
        // The number picks the case in bookFields() that builds the folder. A new row needs a case
        // of its own there; without one no book is made and the comparison with the expected line
        // fails.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ncc.html") << 0 << "Boken|Kallocain|Karin Boye|Bo Uppläsare";
        QTest::newRow("upper-case names") << 1 << "Boken|Kallocain|Karin Boye|Bo Uppläsare";
        // master.smil gives the title only; author and narrator stay empty although the spec names
        // both.
        QTest::newRow("master.smil alone") << 2 << "Boken|Kallocain||";
        // Fields are filled one by one, not file by file: the missing title comes from master.smil
        // while author and narrator still come from ncc.html.
        QTest::newRow("ncc without title, master.smil") << 3 << "Boken|Kallocain|Karin Boye|Bo Uppläsare";
        QTest::newRow("HTML entities, not XML") << 4 << "Boken|Sånger|Åsa Ö|";
        QTest::newRow("garbage") << 5 << "Boken|||";
        QTest::newRow("empty folder") << 6 << "Boken|||";
        QTest::newRow("ncc.html a link") << 7 << "Boken|||";
    }
    void bookFields()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        TBookSpec s = spec("Kallocain", "Karin Boye", "Bo Uppläsare");
        const QString book = card.root + "$VRDTB/Boken/";
        QTemporaryDir elsewhere;
        switch (kind) {
        case 0:
            putBook(card.root, "Boken", s);
            break;
        case 1:
            s.upperCaseNames = true;
            putBook(card.root, "Boken", s);
            break;
        case 2:
            s.withNcc = false;
            putBook(card.root, "Boken", s);
            break;
        case 3:
            // With the title reset, putBook writes both files without one. Only master.smil is
            // then written again with the title put back, so "Kallocain" can have come from
            // nowhere else.
            s.title.reset();
            putBook(card.root, "Boken", s);
            s.title = "Kallocain";
            QVERIFY(WriteAll(book + "master.smil", MasterSmilBytes(s)));
            break;
        case 4:
            // Without master.smil the title must come from ncc.html itself, so the row fails if
            // the entities are not understood.
            s.withMasterSmil = false;
            // Entities such as &aring; are not defined in plain XML, and the meta, br and p tags
            // are left open, so a strict XML reader would stop here. No narrator is given, hence
            // the empty last field in the expected line.
            s.nccBytes = "<html><head><meta name=\"dc:title\" content=\"S&aring;nger\">"
                         "<meta name=\"dc:creator\" content=\"&Aring;sa &Ouml;\"><br></head><body><p>x</body></html>";
            putBook(card.root, "Boken", s);
            break;
        case 5:
            // The length is given because the data begins with a zero byte: without it QByteArray
            // would stop there and the file would be empty instead of garbage.
            s.nccBytes = QByteArray("\x00\xff<<<", 5);
            s.masterSmilBytes = "not xml at all";
            putBook(card.root, "Boken", s);
            break;
        case 6:
            QVERIFY(QDir().mkpath(book));
            break;
        case 7:
            // putBook still runs with both files off, since it creates the folder in which the
            // link is then placed.
            s.withNcc = false;
            s.withMasterSmil = false;
            putBook(card.root, "Boken", s);
            // The link's target is a complete, readable ncc.html outside the card. Were the link
            // followed, the row would show "Kallocain" instead of empty fields.
            QVERIFY(WriteAll(elsewhere.path() + "/ncc.html", NccHtmlBytes(spec("Kallocain", "Karin Boye", "Bo"))));
            QVERIFY(QFile::link(elsewhere.path() + "/ncc.html", book + "ncc.html"));
            break;
        }
        const TCardContents contents = ReadCardContents(card.root);
        QCOMPARE(shown(contents), QStringList{expected});
        // front() relies on the comparison above having proved that there is exactly one book. An
        // unreadable book must be shown by its folder's name, a readable one by its title.
        QCOMPARE(contents.books.front().shownTitle(),
                 contents.books.front().readable() ? contents.books.front().title : QStringLiteral("Boken"));
    }

    // Folders in the player's order (by name, case aside); files and links
    // in the books folder are no books; each book's room is its files' on
    // the card; the card's space is told.
    void listing()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        QTemporaryDir elsewhere;
        // Created in the order 02, 01, 10, so a list in order of creation would not match the
        // expected one.
        putBook(card.root, "02 - b - CA2", spec("Andra", "B", "N"));
        putBook(card.root, "01 - A - CA1", spec("Första", "A", "N"));
        putBook(card.root, "10 - C - CA3", spec("Tionde", "C", "N"));
        putBook(elsewhere.path(), "Länkad", spec("Utanför", "X", "N"));
        QVERIFY(QFile::link(elsewhere.path() + "/$VRDTB/Länkad", card.root + "$VRDTB/03 - Länk"));
        QVERIFY(WriteAll(card.root + "$VRDTB/info.txt", "info"));
        // Lies beside the books folder, not in it, so it must add no book to the list.
        QVERIFY(WriteAll(card.root + "$VRMusic/song.mp3", "song"));

        const TCardContents contents = ReadCardContents(card.root);
        QCOMPARE(contents.root, card.root);
        QCOMPARE(shown(contents),
                 (QStringList{"01 - A - CA1|Första|A|N", "02 - b - CA2|Andra|B|N", "10 - C - CA3|Tionde|C|N"}));
        for (const TCardBook &book : contents.books)
            QCOMPARE(book.size, BookFolderSize(card.root + "$VRDTB/" + book.folder));
        // A lower bound, not an exact figure: the audio file alone is 10000 bytes, and ncc.html
        // and master.smil come on top.
        QVERIFY(contents.books.front().size >= 10000);
        QVERIFY(contents.freeSize > 0);
        QVERIFY(contents.totalSize >= contents.freeSize);
    }

    void cardWithoutBooksFolderHasNoBooks()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        // A missing "$VRDTB" is an empty list, not an error, unlike a "$VRDTB" that is a link,
        // which throws.
        QVERIFY(ReadCardContents(card.root).books.empty());
    }

    void booksFolderALinkIsRefused()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        QTemporaryDir elsewhere;
        putBook(elsewhere.path() + "/", "Boken", spec("Utanför", "X", "N"));
        // Here the books folder itself is the link, so no book may be put on the card first:
        // putBook would create a real "$VRDTB" and the link could not be made.
        QVERIFY(QFile::link(elsewhere.path() + "/$VRDTB", card.root + "$VRDTB"));
        try {
            ReadCardContents(card.root);
            QFAIL("a linked books folder was listed");
        } catch (const ECopyError &e) {
            // The text is checked too, since an ECopyError thrown for another reason would
            // otherwise pass.
            QVERIFY2(QString::fromUtf8(e.what()).contains("länk"), e.what());
        }
    }

    void notACardIsRefused()
    {
        TFakeMounts mounts;
        mounts.addRootFileSystem();
        QTemporaryDir folder;
        QVERIFY_THROWS_EXCEPTION(EDestinationRefused, ReadCardContents(folder.path()));
        QVERIFY_THROWS_EXCEPTION(EDestinationRefused, RemoveCardBook(folder.path(), "x"));
    }

    void removeTakesTheWholeBookAndNothingElse()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        putBook(card.root, "01 - A - CA1", spec("Första", "A", "N"));
        putBook(card.root, "02 - B - CA2", spec("Andra", "B", "N"));
        // Read before the removal, while the list's first book is still "01 - A - CA1"; afterwards
        // front() would be the other book.
        const std::int64_t before = ReadCardContents(card.root).books.front().size;
        RemoveCardBook(card.root, "01 - A - CA1");
        // Nothing is left in the staging folder either.
        QCOMPARE(CardTree(card.root), (QStringList{"$VRDTB/", "$VRDTB/02 - B - CA2/", "$VRDTB/02 - B - CA2/a/",
                                                   "$VRDTB/02 - B - CA2/a/dtb_0001.mp3",
                                                   "$VRDTB/02 - B - CA2/master.smil", "$VRDTB/02 - B - CA2/ncc.html"}));
        QVERIFY(before > 0);
    }

    // What is no book folder of the card is refused with the card unchanged.
    void removeRefusals_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing") << "Finns inte";
        QTest::newRow("a file") << "info.txt";
        QTest::newRow("a link") << "Länk";
        // "..", "../$VRMusic" and the empty name all lead to folders that exist: the card's root,
        // its music folder and "$VRDTB" itself. Checking that the folder exists is therefore not
        // enough to refuse them; the name must be judged.
        QTest::newRow("parent") << "..";
        QTest::newRow("a path") << "../$VRMusic";
        QTest::newRow("empty") << "";
    }
    void removeRefusals()
    {
        QFETCH(QString, folder);
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        QTemporaryDir elsewhere;
        putBook(card.root, "Boken", spec("Boken", "A", "N"));
        putBook(elsewhere.path() + "/", "Utanför", spec("Utanför", "A", "N"));
        QVERIFY(QFile::link(elsewhere.path() + "/$VRDTB/Utanför", card.root + "$VRDTB/Länk"));
        QVERIFY(WriteAll(card.root + "$VRDTB/info.txt", "info"));
        QVERIFY(WriteAll(card.root + "$VRMusic/song.mp3", "song"));
        // Both trees are recorded, since a removal through the link "Länk" would change the folder
        // outside the card and leave little trace on the card itself.
        const QStringList cardBefore = CardTree(card.root);
        const QStringList elsewhereBefore = CardTree(elsewhere.path());
        QVERIFY_THROWS_EXCEPTION(EDestinationRefused, RemoveCardBook(card.root, folder));
        QCOMPARE(CardTree(card.root), cardBefore);
        QCOMPARE(CardTree(elsewhere.path()), elsewhereBefore);
    }

    void removeRefusedWhileARunHoldsTheCard()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        putBook(card.root, "Boken", spec("Boken", "A", "N"));
        // Must stay alive until the end of the test: the card is held only as long as this object
        // exists.
        const TCardRun run(card.root);
        try {
            RemoveCardBook(card.root, "Boken");
            QFAIL("removed while a run held the card");
        } catch (const EDestinationRefused &e) {
            // The whole message is compared, as EDestinationRefused is also thrown for a missing
            // book or a folder that is no card.
            QCOMPARE(e.Message(), TCardRun::BusyMessage().arg(card.root));
        }
        // The run still holds the card here, so this also shows that listing is allowed during a
        // run while removing is not.
        QCOMPARE(ReadCardContents(card.root).books.size(), std::size_t(1));
    }

    // A card pulled out (no longer in the mount table, its folder left
    // behind) is no card: nothing is removed from what stands there.
    void removeFromAPulledCardIsRefused()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        putBook(card.root, "Boken", spec("Boken", "A", "N"));
        mounts.removeMount(card);
        QVERIFY_THROWS_EXCEPTION(EDestinationRefused, RemoveCardBook(card.root, "Boken"));
        // Looks at the file directly, since the root no longer counts as a card that could be
        // listed.
        QVERIFY(QFileInfo(card.root + "$VRDTB/Boken/ncc.html").isFile());
    }

    // A removal cut off after its move (the card pulled before the files
    // went) leaves the book in the staging folder: never listed, and gone
    // when the card is next taken.
    void aRemovalCutOffIsNeverShownAndCleanedLater()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        putBook(card.root, "Kvar", spec("Kvar", "A", "N"));
        // Builds by hand what an interrupted removal leaves: the book under "removed" in the
        // folder of a run that no longer exists.
        QVERIFY(WriteAll(card.root + ".tellmo-staging/run-dead/removed/Halv/ncc.html",
                         NccHtmlBytes(spec("Halv", "A", "N"))));
        QCOMPARE(shown(ReadCardContents(card.root)), QStringList{"Kvar|Kvar|A|N"});
        {
            // The inner block ends the run before the checks, so neither the old run's leftovers
            // nor anything of this run's own may remain in the staging folder.
            const TCardRun run(card.root);
        }
        QVERIFY(!QFileInfo::exists(card.root + ".tellmo-staging"));
        QVERIFY(QFileInfo(card.root + "$VRDTB/Kvar/ncc.html").isFile());
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below must stay, because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCardContents)
#include "tst_CardContents.moc"
