// A copy run onto a real FAT file system (an image mounted with fusefat and
// described in the fake mount table), read back with mtools: every name the
// run writes is one FAT can hold, and the bytes arrive.
//
// fusefat loses a folder's content when the folder is moved into another
// folder (the kernel's FAT driver does not), and a run moves each finished
// book from its staging folder into "$VRDTB". Where this fusefat does so,
// the run writes to an ordinary folder and its book folder is laid onto the
// image file by file, which still shows that FAT takes every name. A run
// straight onto such a fusefat finds the moved book empty when it reads it
// back, and keeps the book file.
#include "DestinationsFixture.h"

#include "DestinationErrors.h"
#include "FatImage.h"

#include <QTest>

using TDisk = TFakeMounts::TDisk;

class TestFatCard : public QObject
{
    Q_OBJECT
    // Whether a folder moved into another folder on the mounted image keeps
    // its content.
    // Lays the tree below AFrom onto the image below ATo, file by file.
    static void layOnto(const QString &AFrom, const QString &ATo)
    {
        for (const QString &path : CardTree(AFrom)) {
            if (path.endsWith('/'))
                QVERIFY(QDir().mkpath(ATo + "/" + path));
            else
                QVERIFY(WriteAll(ATo + "/" + path, ReadAll(AFrom + "/" + path)));
        }
    }

private slots:
    void init() { FATIMAGE_SKIP_IF_UNAVAILABLE(); }

    void namesFatRefusesBecomeValid()
    {
        TCopyWorld w;
        TFatImage image(w.mounts.path());
        QVERIFY2(image.isValid(), qPrintable(image.errorString()));
        QVERIFY2(image.mount(w.mounts.path() + "/KORT"), qPrintable(image.errorString()));
        const bool direct = image.keepsMovedFolders();
        const TFakeMount card = direct ? w.mounts.addCardAt(TDisk::RemovableUsb, image.mountPoint(), "fuse.fusefat")
                                       : w.mounts.addCard(TDisk::RemovableUsb, "FOLDER");

        // fusefat takes ASCII names only, so the names here are ASCII.
        testsupport::TBookSpec spec;
        spec.identifier = "CA/12:34..";
        spec.audioFiles = 1;
        spec.audioSize = 70000;
        spec.extraEntries = {{"kap<1>/ljud|1.mp3", "ljud"},
                             {"text*?.smil", "smil"},
                             {"slut. ", "slut"},
                             {"a\"b\\c.html", "html"}};
        testsupport::WriteBook(w.download("Bok: del 1?.zip"), spec);
        w.scan();
        QCOMPARE(w.table.RecordCount(), 1);

        QVERIFY(w.run.doExtractBooks({card.root}, true));
        if (!direct)
            layOnto(card.root, image.mountPoint());

        QVERIFY2(image.unmount(), qPrintable(image.errorString()));
        const QString book = "/$VRDTB/Bok_ del 1_ - CA_12_34/";
        QCOMPARE(image.list(),
                 (QStringList{"/$VRDTB/", book, book + "a_b/", book + "a_b/c.html", book + "dtb_0001.mp3",
                              book + "dtb_0001.smil", book + "kap_1_/", book + "kap_1_/ljud_1.mp3",
                              book + "master.smil", book + "ncc.html", book + "slut", book + "text__.smil"}));
        QCOMPARE(image.read(book + "kap_1_/ljud_1.mp3"), QByteArray("ljud"));
        QCOMPARE(image.read(book + "ncc.html"), testsupport::NccHtmlBytes(spec));
        QCOMPARE(image.read(book + "dtb_0001.mp3").size(), 70000);
        QCOMPARE(CardTree(w.downloads.path()), QStringList());
    }

    void bookFileStaysUnlessTheBookReadsBack()
    {
        TCopyWorld w;
        TFatImage image(w.mounts.path());
        QVERIFY2(image.isValid(), qPrintable(image.errorString()));
        QVERIFY2(image.mount(w.mounts.path() + "/KORT"), qPrintable(image.errorString()));
        const bool direct = image.keepsMovedFolders();
        const TFakeMount card = w.mounts.addCardAt(TDisk::RemovableUsb, image.mountPoint(), "fuse.fusefat");
        const QString zip = w.addBook("Bok.zip", "CA12345", 2, 70000);
        w.scan();

        QString error;
        try {
            QVERIFY(w.run.doExtractBooks({card.root}, true));
        } catch (const ECopyError &e) {
            error = e.Message();
        }
        QVERIFY2(image.unmount(), qPrintable(image.errorString()));
        QStringList books;
        for (const QString &path : image.list()) {
            if (path.startsWith("/$VRDTB/") || path.startsWith("/.tellmo-staging"))
                books << path;
        }
        const QString book = "/$VRDTB/Bok - CA12345/";
        if (direct) {
            // A fusefat that keeps a moved folder's content takes the book.
            QCOMPARE(error, QString());
            QCOMPARE(books, (QStringList{"/$VRDTB/", book, book + "dtb_0001.mp3", book + "dtb_0001.smil",
                                         book + "dtb_0002.mp3", book + "dtb_0002.smil", book + "master.smil",
                                         book + "ncc.html"}));
            QCOMPARE(image.read(book + "dtb_0002.mp3").size(), 70000);
            QVERIFY(!QFile::exists(zip));
            return;
        }
        QVERIFY2(error.contains("Minneskortet " + image.mountPoint() + " ger inte tillbaka det som skrevs"),
                 qPrintable(error));
        QVERIFY2(error.contains("filen master.smil i boken Bok.zip saknas"), qPrintable(error));
        QCOMPARE(books, QStringList{"/$VRDTB/"});
        QVERIFY(QFile::exists(zip));
    }
};

QTEST_GUILESS_MAIN(TestFatCard)
#include "tst_FatCard.moc"
