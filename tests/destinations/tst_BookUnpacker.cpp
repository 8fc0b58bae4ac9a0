// Unpacking one book archive: entries that would land outside the book
// folder, links, encrypted entries, unknown methods and names that meet on
// the card refuse the whole book before anything is written; names become
// card-safe; a book appears in the books folder whole or not at all, an
// earlier copy staying until the new one is complete; nothing is written or
// erased through a link on the card; real books unpack whole.
#include "DestinationsFiles.h"

#include "BookGenerator.h"
#include "BookUnpacker.h"
#include "CardRun.h"
#include "CardStaging.h"
#include "DestinationErrors.h"
#include "SharedSamples.h"
#include "TestCard.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <zip.h>

using testsupport::TZipEntry;

namespace {

// The file type of a Unix symbolic link in an entry's external attributes
// (S_IFLNK, whatever system the test runs on).
constexpr zip_uint32_t UnixSymbolicLink = 0120000;

// A zip whose entry `linkName` is a Unix symbolic link to `target`, after
// an ordinary ncc.html.
void writeZipWithLink(const QString &AZipPath, const QString &ALinkName, const QByteArray &ATarget)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(AZipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    static const char ncc[] = "<html/>";
    zip_source_t *first = zip_source_buffer(archive, ncc, sizeof ncc - 1, 0);
    QVERIFY(zip_file_add(archive, "ncc.html", first, ZIP_FL_ENC_UTF_8) >= 0);
    zip_source_t *link = zip_source_buffer(archive, ATarget.constData(), zip_uint64_t(ATarget.size()), 0);
    const zip_int64_t index = zip_file_add(archive, ALinkName.toUtf8().constData(), link, ZIP_FL_ENC_UTF_8);
    QVERIFY(index >= 0);
    QCOMPARE(zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                              (UnixSymbolicLink | 0777) << 16),
             0);
    QCOMPARE(zip_close(archive), 0);
}

struct TProgressLog
{
    QStringList writing; // every file as it started
    QStringList onCard;  // every file once on the card
    std::int64_t bytesOnCard = 0;
    int keptAlive = 0;
    TUnpackEvents events()
    {
        TUnpackEvents e;
        e.writing = [this](const QString &AFileName) { writing << AFileName; };
        e.onCard = [this](const QString &AFileName, std::int64_t ASize) {
            onCard << AFileName;
            bytesOnCard += ASize;
        };
        e.keepAlive = [this] { ++keptAlive; };
        return e;
    }
};

// The card's tree with the book folder's content read: what must not
// change when a book is refused or fails.
QMap<QString, QByteArray> Snapshot(const QString &AFolder)
{
    QMap<QString, QByteArray> out;
    for (const QString &path : CardTree(AFolder))
        out.insert(path, path.endsWith('/') ? QByteArray() : ReadAll(AFolder + "/" + path));
    return out;
}

} // namespace

class TestBookUnpacker : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestCard> FCard;
    std::unique_ptr<QTemporaryDir> FDir;

    QString root() const { return FCard->root(); }
    QString folder() const { return root() + "$VRDTB/Boken - CA12345"; }

private slots:
    void init()
    {
        // One card at a time: a fake table restores the environment it found.
        FCard.reset();
        FCard = std::make_unique<TTestCard>();
        FDir = std::make_unique<QTemporaryDir>();
    }

    void unsafeEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        QTest::newRow("absolute") << "ABSOLUTE"
                                  << "utanför bokens mapp";
        QTest::newRow("absolute with backslash") << "\\evil.txt"
                                                 << "utanför bokens mapp";
        QTest::newRow("drive letter") << "C:evil.txt"
                                      << "utanför bokens mapp";
        QTest::newRow("drive letter and root") << "c:/evil.txt"
                                               << "utanför bokens mapp";
        QTest::newRow("dot-dot") << "../evil.txt"
                                 << "utanför bokens mapp";
        QTest::newRow("dot-dot deeper") << "a/b/../../../evil.txt"
                                        << "utanför bokens mapp";
        QTest::newRow("dot-dot with backslashes") << "a\\..\\..\\evil.txt"
                                                  << "utanför bokens mapp";
        QTest::newRow("dot-dot folder") << "../"
                                        << "utanför bokens mapp";
        QTest::newRow("link") << "LINK"
                              << "är en länk";
        QTest::newRow("encrypted") << "ENCRYPTED"
                                   << "är krypterad";
        QTest::newRow("unknown method") << "METHOD"
                                        << "metod 14";
        QTest::newRow("stored with two sizes") << "STORED-SIZE"
                                               << "storlek som inte stämmer";
        QTest::newRow("two names that differ in case") << "COLLIDE:Audio/a.mp3|AUDIO/A.MP3"
                                                       << "samma namn";
        QTest::newRow("two names FAT maps to one") << "COLLIDE:ab:c.mp3|ab_c.mp3"
                                                   << "samma namn";
        QTest::newRow("trailing dot") << "COLLIDE:x.mp3.|x.mp3"
                                      << "samma namn";
        QTest::newRow("two long names cut alike")
            << "COLLIDE:" + QString(260, 'l') + "1.mp3|" + QString(260, 'l') + "2.mp3"
            << "samma namn";
        QTest::newRow("a file and a folder") << "COLLIDE:Audio|audio/a.mp3"
                                             << "samma namn";
    }
    void unsafeEntries()
    {
        QFETCH(QString, name);
        QFETCH(QString, why);
        const QString zip = FDir->filePath("Boken.zip");
        QStringList named; // the entries the message must name
        if (name == "ABSOLUTE")
            name = FDir->filePath("evil.txt");
        if (name == "LINK") {
            writeZipWithLink(zip, "dtb_0001.mp3", FDir->filePath("outside").toUtf8());
            named << "dtb_0001.mp3";
        } else if (name.startsWith("COLLIDE:")) {
            named = name.mid(8).split('|');
            QList<TZipEntry> entries{{"ncc.html", "<html/>"}};
            for (const QString &entry : named)
                entries.append({entry, entry.toUtf8()});
            testsupport::WriteZip(zip, entries);
        } else if (name == "ENCRYPTED" || name == "METHOD" || name == "STORED-SIZE") {
            named << "dtb_0001.mp3";
            testsupport::WriteZip(zip,
                                  {{"ncc.html", "<html/>"}, {"dtb_0001.mp3", QByteArray(5000, 'm'), -1, false, false}});
            if (name == "ENCRYPTED")
                PatchZipEntry(zip, "dtb_0001.mp3", TZipField::Flags, 1);
            else if (name == "METHOD")
                PatchZipEntry(zip, "dtb_0001.mp3", TZipField::Method, 14);
            else
                PatchZipEntry(zip, "dtb_0001.mp3", TZipField::UncompressedSize, 4000);
        } else {
            // The bad entry comes last: nothing of the book may be written
            // before it is found.
            testsupport::WriteZip(zip, {{"ncc.html", "<html/>"}, {"sub/a.smil", "<smil/>"}, {name, "evil"}});
            named << name;
        }
        // An earlier copy of the book on the card must stay as it is.
        WriteAll(folder() + "/ncc.html", "earlier copy");
        const auto before = Snapshot(root());
        for (const auto &read : {0, 1}) {
            try {
                if (read == 0)
                    ReadBookContents(zip);
                else
                    UnpackBook(zip, folder());
                QFAIL("not refused");
            } catch (const ECopyError &e) {
                const QString message = e.Message();
                QVERIFY2(message.startsWith("Boken Boken.zip kan inte packas upp: "), qPrintable(message));
                QVERIFY2(message.contains(why), qPrintable(message));
                for (const QString &entry : named)
                    QVERIFY2(message.contains(entry), qPrintable(message));
            }
        }
        QCOMPARE(Snapshot(root()), before);
        QCOMPARE(CardTree(FDir->path()), QStringList{"Boken.zip"});
    }

    // An entry whose data runs past the size the archive declares stops
    // there: the card's room was checked against the declared sizes.
    void entryInflatingPastItsSize()
    {
        const QString zip = FDir->filePath("Boken.zip");
        testsupport::WriteZip(zip, {{"ncc.html", "<html/>"}, {"dtb_0001.mp3", QByteArray(3 << 20, 'z')}});
        PatchZipEntry(zip, "dtb_0001.mp3", TZipField::UncompressedSize, 1000);
        QCOMPARE(ReadBookContents(zip).totalSize, qint64(1007));
        try {
            UnpackBook(zip, folder());
            QFAIL("an entry larger than declared was written");
        } catch (const ECopyError &e) {
            QVERIFY2(e.Message().contains("dtb_0001.mp3") && e.Message().contains("skadad"), qPrintable(e.Message()));
        }
        QCOMPARE(CardTree(root()), QStringList{"$VRDTB/"});
    }

    // Archives that 7-Zip writes with Deflate64 unpack byte for byte.
    void deflate64()
    {
        const QString sevenZip = QStandardPaths::findExecutable("7zz");
        if (sevenZip.isEmpty())
            QSKIP("7zz (Debian package 7zip) is not installed");
        QTemporaryDir source;
        WriteAll(source.filePath("bok/ncc.html"), "<html><head><title>Deflate64</title></head></html>");
        QByteArray runs(3 << 20, '\0');
        WriteAll(source.filePath("bok/tystnad.mp3"), runs);
        QByteArray mixed;
        for (int i = 0; i < 200000; ++i)
            mixed += QByteArray::number(i * 7919 % 100003) + (i % 13 ? " " : "\n");
        WriteAll(source.filePath("bok/text.smil"), mixed);
        const QString zip = FDir->filePath("Boken.zip");
        QProcess p;
        p.setWorkingDirectory(source.path());
        p.start(sevenZip, {"a", "-tzip", "-mm=Deflate64", zip, "bok"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);

        UnpackBook(zip, folder());
        for (const char *file : {"bok/ncc.html", "bok/tystnad.mp3", "bok/text.smil"})
            QCOMPARE(ReadAll(folder() + "/" + file), ReadAll(source.filePath(QString::fromLatin1(file))));
    }

    void names_data()
    {
        QTest::addColumn<QStringList>("names");    // entries; a trailing '/' makes a folder
        QTest::addColumn<QStringList>("expected"); // the book folder's tree
        QTest::newRow("plain") << QStringList{"ncc.html", "sub/", "sub/a.mp3"}
                               << QStringList{"ncc.html", "sub/", "sub/a.mp3"};
        QTest::newRow("characters FAT refuses")
            << QStringList{"ab:c.mp3", "c?d*e.smil", "x|y/<z>.mp3", "q\"uote.txt"}
            << QStringList{"ab_c.mp3", "c_d_e.smil", "q_uote.txt", "x_y/", "x_y/_z_.mp3"};
        QTest::newRow("backslash separates") << QStringList{"sub\\file.mp3"} << QStringList{"sub/", "sub/file.mp3"};
        QTest::newRow("dot and empty parts")
            << QStringList{"./ncc.html", "a//b.mp3", "./"} << QStringList{"a/", "a/b.mp3", "ncc.html"};
        QTest::newRow("trailing dots and blanks")
            << QStringList{"del 1. /spår. ", "x.mp3..."} << QStringList{"del 1/", "del 1/spår", "x.mp3"};
        QTest::newRow("long name keeps its extension")
            << QStringList{QString(300, 'n') + ".mp3"} << QStringList{QString(251, 'n') + ".mp3"};
        QTest::newRow("Swedish names") << QStringList{"Kapitel ÅÄÖ/ljud å.mp3"}
                                       << QStringList{"Kapitel ÅÄÖ/", "Kapitel ÅÄÖ/ljud å.mp3"};
    }
    void names()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QList<TZipEntry> entries;
        for (const QString &name : names)
            entries.append({name, name.toUtf8(), -1, name.endsWith('/')});
        const QString zip = FDir->filePath("Boken.zip");
        testsupport::WriteZip(zip, entries);
        UnpackBook(zip, folder());
        QCOMPARE(CardTree(folder()), expected);
    }

    void contentAndProgress()
    {
        testsupport::TBookSpec spec;
        spec.audioFiles = 3;
        spec.audioSize = 30 << 20; // together more than one batch of files waited for
        spec.folder = "bok";
        const QString zip = FDir->filePath("Boken.zip");
        testsupport::WriteBook(zip, spec);
        // An earlier copy is replaced as a whole: what the book no longer
        // holds goes with it.
        WriteAll(folder() + "/bok/ncc.html", QByteArray(100000, 'x'));
        WriteAll(folder() + "/bok/notes.txt", "left from before");

        TProgressLog progress;
        UnpackBook(zip, folder(), progress.events());
        QCOMPARE(ReadAll(folder() + "/bok/ncc.html"), testsupport::NccHtmlBytes(spec));
        QCOMPARE(ReadAll(folder() + "/bok/master.smil"), testsupport::MasterSmilBytes(spec));
        QCOMPARE(QFileInfo(folder() + "/bok/dtb_0003.mp3").size(), qint64(30 << 20));
        QVERIFY(!QFileInfo::exists(folder() + "/bok/notes.txt"));
        QCOMPARE(CardTree(root()).filter(STAGING_FOLDER), QStringList());

        // The panel names each file as it is written, in the book folder;
        // the bar counts each file once its data is on the card.
        const QString base = folder() + "/bok/";
        const QStringList files{base + "master.smil",   base + "ncc.html",      base + "dtb_0001.smil",
                                base + "dtb_0001.mp3",  base + "dtb_0002.smil", base + "dtb_0002.mp3",
                                base + "dtb_0003.smil", base + "dtb_0003.mp3"};
        QCOMPARE(progress.writing, files);
        QCOMPARE(progress.onCard, files);
        std::int64_t total = 0;
        for (const QString &file : files)
            total += QFileInfo(file).size();
        QCOMPARE(progress.bytesOnCard, total);
        QVERIFY(progress.keptAlive > 0);
    }

    // A book that fails leaves nothing of its new copy, and an earlier copy
    // of it stays byte for byte. The spoilt byte lies in the first read of
    // the stored entry, or several reads into it.
    void failedCopyKeepsTheEarlierOne_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<int>("spoiltAt");
        QTest::newRow("no earlier copy") << false << 0;
        QTest::newRow("earlier copy") << true << 0;
        QTest::newRow("spoilt past the first reads") << true << (3 << 20) + 5;
    }
    void failedCopyKeepsTheEarlierOne()
    {
        QFETCH(bool, earlier);
        QFETCH(int, spoiltAt);
        const QByteArray marker = "MARKER-OF-THE-SPOILT-ENTRY";
        const QString zip = FDir->filePath("Boken.zip");
        testsupport::WriteZip(zip, {{"ncc.html", "<html/>"},
                                    {"dtb_0001.mp3", QByteArray(spoiltAt, 'b') + marker + QByteArray(200000, 'a'), -1,
                                     false, false},
                                    {"dtb_0002.mp3", "after"}});
        SpoilStoredEntry(zip, marker);
        if (earlier) {
            WriteAll(folder() + "/ncc.html", "earlier ncc");
            WriteAll(folder() + "/dtb_0001.mp3", QByteArray(5000, 'e'));
        }
        const auto before = Snapshot(root());
        try {
            UnpackBook(zip, folder());
            QFAIL("a spoilt entry was accepted");
        } catch (const ECopyError &e) {
            QVERIFY2(e.Message().contains("dtb_0001.mp3") && e.Message().contains("CRC"), qPrintable(e.Message()));
        }
        auto expected = before;
        expected.insert("$VRDTB/", QByteArray());
        QCOMPARE(Snapshot(root()), expected);
    }

    // Stopped between two files: no new copy, the earlier one stays.
    void stopBetweenFiles()
    {
        const QString zip = FDir->filePath("Boken.zip");
        testsupport::WriteZip(zip, {{"ncc.html", "<html/>"}, {"a.mp3", "a"}, {"b.mp3", "b"}});
        WriteAll(folder() + "/ncc.html", "earlier");
        std::atomic<bool> stop{false};
        TUnpackEvents events;
        events.stop = &stop;
        events.writing = [&](const QString &AFileName) {
            if (AFileName.endsWith("a.mp3"))
                stop = true;
        };
        QVERIFY_THROWS_EXCEPTION(ECopyStopped, UnpackBook(zip, folder(), events));
        QCOMPARE(CardTree(root()),
                 (QStringList{"$VRDTB/", "$VRDTB/Boken - CA12345/", "$VRDTB/Boken - CA12345/ncc.html"}));
        QCOMPARE(ReadAll(folder() + "/ncc.html"), QByteArray("earlier"));
    }

    // Links on the card: nothing is written or erased through one.
    void linksOnTheCard_data()
    {
        QTest::addColumn<QString>("linkPath"); // relative to the card root; points at a folder outside
        QTest::addColumn<bool>("refused");
        QTest::newRow("books folder") << "$VRDTB" << true;
        QTest::newRow("book folder") << "$VRDTB/Boken - CA12345" << true;
        QTest::newRow("staging folder") << ".tellmo-staging" << false;
        // Removed itself as staging a killed run left, never followed.
        QTest::newRow("staging's new folder") << ".tellmo-staging/new" << false;
        QTest::newRow("a run's staging folder") << ".tellmo-staging/run-1" << false;
        QTest::newRow("a file in the earlier copy") << "$VRDTB/Boken - CA12345/ncc.html" << false;
        QTest::newRow("a folder in the earlier copy") << "$VRDTB/Boken - CA12345/sub" << false;
    }
    void linksOnTheCard()
    {
#ifdef Q_OS_WIN
        QSKIP("Qt makes shortcut files for links on Windows; the Windows backend's own tests (tests/windows) "
              "refuse reparse points on the card");
#endif
        QFETCH(QString, linkPath);
        QFETCH(bool, refused);
        QTemporaryDir outside;
        WriteAll(outside.filePath("ncc.html"), "outside");
        WriteAll(outside.filePath("sub/a.mp3"), "outside");
        QVERIFY(QDir().mkpath(QFileInfo(root() + linkPath).path()));
        const QString target = linkPath.endsWith("ncc.html") ? outside.filePath("ncc.html") : outside.path();
        QVERIFY(QFile::link(target, root() + linkPath));
        const QString zip = FDir->filePath("Boken.zip");
        testsupport::WriteZip(zip, {{"ncc.html", "inside"}, {"sub/", ""}, {"sub/a.mp3", "inside"}});
        if (refused) {
            try {
                UnpackBook(zip, folder());
                QFAIL("written through a link");
            } catch (const ECopyError &e) {
                QVERIFY2(e.Message().contains("är en länk"), qPrintable(e.Message()));
            }
        } else {
            UnpackBook(zip, folder());
            QCOMPARE(CardTree(folder()), (QStringList{"ncc.html", "sub/", "sub/a.mp3"}));
            QCOMPARE(ReadAll(folder() + "/sub/a.mp3"), QByteArray("inside"));
        }
        QCOMPARE(CardTree(outside.path()), (QStringList{"ncc.html", "sub/", "sub/a.mp3"}));
        QCOMPARE(ReadAll(outside.filePath("ncc.html")), QByteArray("outside"));
        QCOMPARE(ReadAll(outside.filePath("sub/a.mp3")), QByteArray("outside"));
    }

    // What a killed run left in the staging folder is put right by the
    // next one: a copy moved aside returns when its replacement never came.
    void staleStaging_data()
    {
        QTest::addColumn<QStringList>("left");     // files left on the card
        QTest::addColumn<QStringList>("expected"); // the card's tree after the clean-up
        QTest::newRow("half a new copy") << QStringList{".tellmo-staging/new/B - x/ncc.html", "$VRDTB/A - y/ncc.html"}
                                         << QStringList{"$VRDTB/", "$VRDTB/A - y/", "$VRDTB/A - y/ncc.html"};
        QTest::newRow("moved aside, replacement not moved in")
            << QStringList{".tellmo-staging/old/B - x/ncc.html", ".tellmo-staging/new/B - x/ncc.html"}
            << QStringList{"$VRDTB/", "$VRDTB/B - x/", "$VRDTB/B - x/ncc.html"};
        QTest::newRow("moved aside, replacement in place")
            << QStringList{".tellmo-staging/old/B - x/old.html", "$VRDTB/B - x/ncc.html"}
            << QStringList{"$VRDTB/", "$VRDTB/B - x/", "$VRDTB/B - x/ncc.html"};
        QTest::newRow("a killed run's own folder")
            << QStringList{".tellmo-staging/run-1/old/B - x/ncc.html", ".tellmo-staging/run-1/new/B - x/ncc.html",
                           ".tellmo-staging/run-1/lock", ".tellmo-staging/lock"}
            << QStringList{"$VRDTB/", "$VRDTB/B - x/", "$VRDTB/B - x/ncc.html"};
        QTest::newRow("nothing left") << QStringList{"$VRDTB/A - y/ncc.html"}
                                      << QStringList{"$VRDTB/", "$VRDTB/A - y/", "$VRDTB/A - y/ncc.html"};
    }
    void staleStaging()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, expected);
        for (const QString &file : left)
            WriteAll(root() + file, file.toUtf8());
        QDir().mkpath(root() + "$VRDTB");
        TCardRun(root()).Release();
        QCOMPARE(CardTree(root()), expected);
        if (left.first().contains("/old/B - x/ncc.html") && expected.contains("$VRDTB/B - x/ncc.html")
            && !left.contains("$VRDTB/B - x/ncc.html"))
            QCOMPARE(ReadAll(root() + "$VRDTB/B - x/ncc.html"), left.first().toUtf8());
    }

    void unreadableArchive()
    {
        const QString zip = FDir->filePath("Boken.zip");
        WriteAll(zip, "not a zip archive at all");
        QVERIFY_THROWS_EXCEPTION(ECopyError, UnpackBook(zip, folder()));
        QCOMPARE(CardTree(root()), QStringList());
    }

    void realBooks()
    {
        const QDir books(testsupport::SamplesFolder() + QStringLiteral("/books"));
        TELLMO_SKIP_WITHOUT_SAMPLES();
        int count = 0;
        for (const QString &name : books.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString zip = FDir->filePath(name + ".zip");
            testsupport::ZipFolder(zip, books.filePath(name));
            const QString target = root() + "$VRDTB/" + name;
            UnpackBook(zip, target);
            QCOMPARE(CardTree(target), CardTree(books.filePath(name)));
            for (const QString &file : CardTree(target))
                QCOMPARE(ReadAll(target + "/" + file), ReadAll(books.filePath(name) + "/" + file));
            ++count;
        }
        QVERIFY(count > 0);
    }
};

QTEST_GUILESS_MAIN(TestBookUnpacker)
#include "tst_BookUnpacker.moc"
