// tellmo-cli card list and card remove, run as a program over cards in a
// fake mount table that tellmo-cli copy has filled: the books as columns and
// as JSON, every card when none is named, one book removed, and the
// command line's refusals.
#include "CliProgram.h"
#include "BookGenerator.h"
#include "FakeMounts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using TDisk = TFakeMounts::TDisk;

namespace {

const QString kCli = testsupport::CliProgram();

using TRun = testsupport::TCliRun;

TRun run(const QStringList &AArgs)
{
    return testsupport::RunCli(AArgs);
}

// Packs one book as a zip at AZip. The identifier and title matter to the callers: once copied,
// the book lies in a folder named title, dash, identifier, so "Kallocain" with "CA1" is looked for
// as "Kallocain - CA1".
void addBook(const QString &AZip, const QString &AId, const QString &ATitle, const QString &AAuthor)
{
    testsupport::TBookSpec spec;
    spec.identifier = AId;
    spec.title = ATitle;
    spec.author = AAuthor;
    // The tab is there on purpose. The column listing separates fields by tabs and must write this
    // one as a backslash and a t, or the row would gain a field; the JSON listing must give back a
    // real tab.
    spec.narrator = QStringLiteral("Bo\tUppläsare");
    spec.audioFiles = 1;
    // listAsColumns() uses these 5000 bytes as the lower bound of the size column.
    spec.audioSize = 5000;
    testsupport::WriteBook(AZip, spec);
}

// Two books copied onto the card by the command line itself, and a folder
// of its own that holds no book.
void fillCard(const TFakeMount &ACard, QTemporaryDir &ADownloads)
{
    addBook(ADownloads.filePath("Kallocain.zip"), "CA1", "Kallocain", "Karin Boye");
    addBook(ADownloads.filePath("Aniara.zip"), "CA2", "Aniara", "Harry Martinson");
    // The downloads are kept so that remove() can check afterwards that Kallocain.zip is still
    // there.
    const TRun copy = run({"copy", "--folder", ADownloads.path(), "--to", ACard.root, "--keep-archives"});
    QCOMPARE(copy.exitCode, 0);
    // The root is joined without a separator, so it has to end in a slash. This empty folder
    // becomes the row without title or author.
    QVERIFY(QDir().mkpath(ACard.root + "$VRDTB/Tom mapp"));
}

} // namespace

// Each test builds its own mount table, runs tellmo-cli as a child process and checks its exit
// code and what it prints. Those that need books on a card start from fillCard(), whose two books
// and one bookless folder are what the expected values are built from. The refusals go by exit
// code: 2 for a wrong command line, 1 for a well-formed command that can't be carried out.
class TestCardContentsCommand : public QObject
{
    Q_OBJECT
private slots:
    void listAsColumns()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        QTemporaryDir downloads;
        fillCard(card, downloads);
        const TRun r = run({"card", "list", card.root});
        QCOMPARE(r.exitCode, 0);
        // The header, two books and the bookless folder make four lines.
        QCOMPARE(r.out.size(), 4);
        QCOMPARE(r.out.at(0), QStringLiteral("root\tfolder\ttitle\tauthor\tnarrator\tsize"));
        const QStringList aniara = r.out.at(1).split('\t');
        QCOMPARE(aniara.mid(0, 5),
                 (QStringList{card.root, "Aniara - CA2", "Aniara", "Harry Martinson", "Bo\\tUppläsare"}));
        // A lower bound only, since the folder holds more than its audio, ncc.html among the rest.
        QVERIFY(aniara.at(5).toLongLong() >= 5000);
        QCOMPARE(r.out.at(2).split('\t').mid(1, 2), (QStringList{"Kallocain - CA1", "Kallocain"}));
        // A folder that holds no book shows by its name, with no title.
        QCOMPARE(r.out.at(3).split('\t').mid(1, 3), (QStringList{"Tom mapp", "", ""}));
    }

    // Without a root, every card; as JSON one object per book.
    void listEveryCardAsJson()
    {
        TFakeMounts mounts;
        const TFakeMount first = mounts.addCard(TDisk::RemovableUsb, "ETT");
        const TFakeMount second = mounts.addCard(TDisk::SdCard, "TVÅ");
        QTemporaryDir downloads;
        fillCard(first, downloads);
        // The second card gets a folder without a book, so its line shows both that the card was
        // visited and that its root is reported.
        QVERIFY(QDir().mkpath(second.root + "$VRDTB/Bara namn"));
        const TRun r = run({"card", "list", "--json"});
        QCOMPARE(r.exitCode, 0);
        QStringList seen;
        for (const QString &line : r.out) {
            // Each line is parsed by itself as a whole object. A line that isn't one yields an
            // empty object, which fails the size check below.
            const QJsonObject book = QJsonDocument::fromJson(line.toUtf8()).object();
            seen << book.value("root").toString() + "|" + book.value("folder").toString() + "|"
                        + book.value("title").toString() + "|" + book.value("narrator").toString();
            QVERIFY(book.value("size").isDouble());
        }
        // The order is part of the check: the cards as they were added, and the folders by name
        // within each. A missing title and an empty one look the same here, as toString() gives an
        // empty string for both.
        QCOMPARE(seen, (QStringList{first.root + "|Aniara - CA2|Aniara|Bo\tUppläsare",
                                    first.root + "|Kallocain - CA1|Kallocain|Bo\tUppläsare", first.root + "|Tom mapp||",
                                    second.root + "|Bara namn||"}));
    }

    void remove()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        QTemporaryDir downloads;
        fillCard(card, downloads);
        // The book is named by its folder on the card, not by its title.
        const TRun r = run({"card", "remove", card.root, "Kallocain - CA1"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.join('\n').contains("Kallocain - CA1"), qPrintable(r.out.join('\n')));
        QVERIFY(!QFileInfo::exists(card.root + "$VRDTB/Kallocain - CA1"));
        // The neighbouring book must survive, and no staging folder may be left at the root of the
        // card.
        QVERIFY(QFileInfo(card.root + "$VRDTB/Aniara - CA2/ncc.html").isFile());
        QVERIFY(!QFileInfo::exists(card.root + ".tellmo-staging"));
        // The book file stays where it was.
        QVERIFY(QFileInfo(downloads.filePath("Kallocain.zip")).isFile());
    }

    // An "@" stands for the root of the card, which isn't known until refusals() has made its
    // mount table. The usage rows expect exit code 2, the last two rows 1.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no sub-command") << QStringList{"card"} << 2 << "card <list|remove|test>";
        QTest::newRow("unknown sub-command") << QStringList{"card", "fix"} << 2 << "card <list|remove|test>";
        QTest::newRow("list, unknown option") << QStringList{"card", "list", "--all"} << 2 << "card list [ROOT]";
        QTest::newRow("list, two roots") << QStringList{"card", "list", "@", "@"} << 2 << "card list [ROOT]";
        QTest::newRow("remove, no folder") << QStringList{"card", "remove", "@"} << 2 << "card remove ROOT FOLDER";
        QTest::newRow("remove, no such book")
            << QStringList{"card", "remove", "@", "Finns inte"} << 1 << "Boken Finns inte finns inte på minneskortet";
        QTest::newRow("list, not a card") << QStringList{"card", "list", "/"} << 1 << "inte ett minneskort";
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        TFakeMounts mounts;
        mounts.addRootFileSystem();
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        // Replaces every "@", so the row with two roots names the same card twice and is refused
        // for the number of arguments.
        args.replaceInStrings(QStringLiteral("@"), card.root);
        const TRun r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A refusal goes to standard error alone, so whoever reads standard output gets no partial
        // listing.
        QVERIFY(r.out.isEmpty());
    }

    void listWithoutACard()
    {
        TFakeMounts mounts;
        mounts.addRootFileSystem();
        const TRun r = run({"card", "list"});
        // Finding no card is a failure, not an empty listing with exit code 0.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("Inget minneskort hittades"), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCardContentsCommand)
#include "tst_CardContentsCommand.moc"
