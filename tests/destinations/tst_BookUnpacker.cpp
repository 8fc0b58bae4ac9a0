// Unpacking one book archive: entries that would land outside the book
// folder refuse the whole book before anything is written, names become
// card-safe, a CRC mismatch removes the file it spoiled, links already in
// the book folder are never written through, and real books unpack whole.
#include "DestinationsFixture.h"

#include "BookGenerator.h"
#include "BookUnpacker.h"
#include "DestinationErrors.h"
#include "FakeMounts.h"

#include <QTest>

#include <sys/stat.h>
#include <zip.h>

using testsupport::ZipEntry;

namespace {

// A zip whose entry `linkName` is a Unix symbolic link to `target`, after
// an ordinary ncc.html.
void writeZipWithLink(const QString &zipPath, const QString &linkName, const QByteArray &target)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    static const char ncc[] = "<html/>";
    zip_source_t *first = zip_source_buffer(archive, ncc, sizeof ncc - 1, 0);
    QVERIFY(zip_file_add(archive, "ncc.html", first, ZIP_FL_ENC_UTF_8) >= 0);
    zip_source_t *link = zip_source_buffer(archive, target.constData(), zip_uint64_t(target.size()), 0);
    const zip_int64_t index = zip_file_add(archive, linkName.toUtf8().constData(), link, ZIP_FL_ENC_UTF_8);
    QVERIFY(index >= 0);
    QCOMPARE(zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                              zip_uint32_t(S_IFLNK | 0777) << 16),
             0);
    QCOMPARE(zip_close(archive), 0);
}

struct TProgressLog
{
    QStringList starts;  // every file as it started
    int reports = 0;
    TUnpackProgress callback()
    {
        return [this](const QString &AFileName, std::int64_t ABytes) {
            ++reports;
            if (ABytes == 0)
                starts << AFileName;
        };
    }
};

} // namespace

class TestBookUnpacker : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeMounts> FMounts;
    FakeMount FCard;
    std::unique_ptr<QTemporaryDir> FDir;

    QString folder() const { return FCard.root + "$VRDTB/Boken - CA12345"; }

private slots:
    void init()
    {
        // One fake table at a time: each one restores the environment it found.
        FMounts.reset();
        FMounts = std::make_unique<FakeMounts>();
        FCard = FMounts->addCard(FakeMounts::Disk::RemovableUsb);
        FDir = std::make_unique<QTemporaryDir>();
    }

    void unsafeEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        QTest::newRow("absolute") << "ABSOLUTE" << "utanför bokens mapp";
        QTest::newRow("absolute with backslash") << "\\evil.txt" << "utanför bokens mapp";
        QTest::newRow("drive letter") << "C:evil.txt" << "utanför bokens mapp";
        QTest::newRow("drive letter and root") << "c:/evil.txt" << "utanför bokens mapp";
        QTest::newRow("dot-dot") << "../evil.txt" << "utanför bokens mapp";
        QTest::newRow("dot-dot deeper") << "a/b/../../../evil.txt" << "utanför bokens mapp";
        QTest::newRow("dot-dot with backslashes") << "a\\..\\..\\evil.txt" << "utanför bokens mapp";
        QTest::newRow("dot-dot folder") << "../" << "utanför bokens mapp";
        QTest::newRow("link") << "LINK" << "är en länk";
    }
    void unsafeEntries()
    {
        QFETCH(QString, name);
        QFETCH(QString, why);
        const QString zip = FDir->filePath("Boken.zip");
        if (name == "ABSOLUTE")
            name = FDir->filePath("evil.txt");
        if (name == "LINK") {
            writeZipWithLink(zip, "dtb_0001.mp3", FDir->filePath("outside").toUtf8());
            name = "dtb_0001.mp3";
        } else {
            // The bad entry comes last: nothing of the book may be written
            // before it is found.
            testsupport::WriteZip(zip, {{"ncc.html", "<html/>"}, {"sub/a.smil", "<smil/>"}, {name, "evil"}});
        }
        for (const auto &read : {0, 1}) {
            try {
                if (read == 0)
                    ReadBookContents(zip);
                else
                    UnpackBook(zip, folder(), {});
                QFAIL("not refused");
            } catch (const ECopyError &e) {
                const QString message = e.Message();
                QVERIFY2(message.startsWith("Boken Boken.zip kan inte packas upp: "), qPrintable(message));
                QVERIFY2(message.contains(name) && message.contains(why), qPrintable(message));
            }
        }
        QCOMPARE(Tree(FCard.root), QStringList());
        QCOMPARE(Tree(FDir->path()), QStringList{"Boken.zip"});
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
        QTest::newRow("dot and empty parts") << QStringList{"./ncc.html", "a//b.mp3", "./"}
                                             << QStringList{"a/", "a/b.mp3", "ncc.html"};
        QTest::newRow("trailing dots and blanks") << QStringList{"del 1. /spår. ", "x.mp3..."}
                                                  << QStringList{"del 1/", "del 1/spår", "x.mp3"};
        QTest::newRow("long name") << QStringList{QString(300, 'n') + ".mp3"} << QStringList{QString(255, 'n')};
        QTest::newRow("Swedish names") << QStringList{"Kapitel ÅÄÖ/ljud å.mp3"}
                                       << QStringList{"Kapitel ÅÄÖ/", "Kapitel ÅÄÖ/ljud å.mp3"};
    }
    void names()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QList<ZipEntry> entries;
        for (const QString &name : names)
            entries.append({name, name.toUtf8(), -1, name.endsWith('/')});
        const QString zip = FDir->filePath("Boken.zip");
        testsupport::WriteZip(zip, entries);
        UnpackBook(zip, folder(), {});
        QCOMPARE(Tree(folder()), expected);
    }

    void contentAndOverwrite()
    {
        testsupport::BookSpec spec;
        spec.audioFiles = 3;
        spec.audioSize = 30 << 20; // together more than one batch of files waited for
        spec.folder = "bok";
        const QString zip = FDir->filePath("Boken.zip");
        testsupport::WriteBook(zip, spec);
        // What is there already: an older ncc.html is replaced, other files stay.
        WriteAll(folder() + "/bok/ncc.html", QByteArray(100000, 'x'));
        WriteAll(folder() + "/bok/notes.txt", "mine");

        TProgressLog progress;
        UnpackBook(zip, folder(), progress.callback());
        QCOMPARE(ReadAll(folder() + "/bok/ncc.html"), testsupport::NccHtmlBytes(spec));
        QCOMPARE(ReadAll(folder() + "/bok/master.smil"), testsupport::MasterSmilBytes(spec));
        QCOMPARE(QFileInfo(folder() + "/bok/dtb_0003.mp3").size(), qint64(30 << 20));
        QCOMPARE(ReadAll(folder() + "/bok/notes.txt"), QByteArray("mine"));

        const QString base = folder() + "/bok/";
        QCOMPARE(progress.starts, (QStringList{base + "master.smil", base + "ncc.html", base + "dtb_0001.smil",
                                               base + "dtb_0001.mp3", base + "dtb_0002.smil", base + "dtb_0002.mp3",
                                               base + "dtb_0003.smil", base + "dtb_0003.mp3"}));
        QVERIFY(progress.reports > progress.starts.size());
    }

    void crcMismatchRemovesTheFile()
    {
        const QByteArray marker = "MARKER-OF-THE-SPOILT-ENTRY";
        const QString zip = FDir->filePath("Boken.zip");
        testsupport::WriteZip(zip, {{"ncc.html", "<html/>"},
                                    {"dtb_0001.mp3", marker + QByteArray(200000, 'a'), -1, false, false},
                                    {"dtb_0002.mp3", "after"}});
        SpoilStoredEntry(zip, marker);
        try {
            UnpackBook(zip, folder(), {});
            QFAIL("a spoilt entry was accepted");
        } catch (const ECopyError &e) {
            QVERIFY2(e.Message().contains("dtb_0001.mp3") && e.Message().contains("CRC"), qPrintable(e.Message()));
        }
        QCOMPARE(Tree(folder()), QStringList{"ncc.html"});
    }

    void linksInTheBookFolderAreNotFollowed_data()
    {
        QTest::addColumn<QString>("linkName");  // a link in the book folder to a folder or file outside
        QTest::addColumn<QString>("entry");
        QTest::newRow("file link") << "ncc.html" << "ncc.html";
        QTest::newRow("folder link") << "sub" << "sub/a.mp3";
        QTest::newRow("folder link, folder entry") << "sub" << "sub/";
    }
    void linksInTheBookFolderAreNotFollowed()
    {
        QFETCH(QString, linkName);
        QFETCH(QString, entry);
        QTemporaryDir outside;
        WriteAll(outside.filePath("ncc.html"), "outside");
        QVERIFY(QDir().mkpath(folder()));
        const QString target = linkName == "ncc.html" ? outside.filePath("ncc.html") : outside.path();
        QVERIFY(QFile::link(target, folder() + "/" + linkName));
        const QString zip = FDir->filePath("Boken.zip");
        testsupport::WriteZip(zip, {{entry, "inside", -1, entry.endsWith('/')}, {"sub/a.mp3", "inside"}});
        QVERIFY_THROWS_EXCEPTION(ECopyError, UnpackBook(zip, folder(), {}));
        QCOMPARE(Tree(outside.path()), QStringList{"ncc.html"});
        QCOMPARE(ReadAll(outside.filePath("ncc.html")), QByteArray("outside"));
    }

    void unreadableArchive()
    {
        const QString zip = FDir->filePath("Boken.zip");
        WriteAll(zip, "not a zip archive at all");
        QVERIFY_THROWS_EXCEPTION(ECopyError, UnpackBook(zip, folder(), {}));
        QCOMPARE(Tree(FCard.root), QStringList());
    }

    void realBooks()
    {
        const QDir books(QStringLiteral(TELLMO_SHARED_DIR "/daisy-samples/books"));
        if (!books.exists())
            QSKIP("the DAISY samples are not here");
        int count = 0;
        for (const QString &name : books.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString zip = FDir->filePath(name + ".zip");
            testsupport::ZipFolder(zip, books.filePath(name));
            const QString target = FCard.root + "$VRDTB/" + name;
            UnpackBook(zip, target, {});
            QCOMPARE(Tree(target), Tree(books.filePath(name)));
            for (const QString &file : Tree(target))
                QCOMPARE(ReadAll(target + "/" + file), ReadAll(books.filePath(name) + "/" + file));
            ++count;
        }
        QVERIFY(count > 0);
    }

    void removeBookFolderOnlyWhileTheCardIsThere()
    {
        WriteAll(folder() + "/ncc.html", "half");
        FMounts->removeMount(FCard);
        QVERIFY(!RemoveBookFolder(folder()));
        QVERIFY(QFileInfo::exists(folder() + "/ncc.html"));
        FCard = FMounts->addCardAt(FakeMounts::Disk::RemovableUsb, FCard.mountPoint);
        QVERIFY(RemoveBookFolder(folder()));
        QVERIFY(!QFileInfo::exists(folder()));
        QCOMPARE(Tree(FCard.root), QStringList{"$VRDTB/"});
    }
};

QTEST_GUILESS_MAIN(TestBookUnpacker)
#include "tst_BookUnpacker.moc"
