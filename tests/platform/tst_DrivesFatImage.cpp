// A FAT image mounted with fusefat and described in the fake mount table is
// a card like any other; what is written to it reads back with mtools.
#include "Devices.h"
#include "Drives.h"
#include "FakeMounts.h"
#include "FatImage.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTest>

class TestDrivesFatImage : public QObject
{
    Q_OBJECT
private slots:
    void init() { FATIMAGE_SKIP_IF_UNAVAILABLE(); }

    void cardOnFatImage()
    {
        TFakeMounts mounts;
        TFatImage image(mounts.path());
        QVERIFY2(image.isValid(), qPrintable(image.errorString()));
        QVERIFY2(image.mount(mounts.path() + "/KORT, 1"), qPrintable(image.errorString()));
        const TFakeMount card = mounts.addCardAt(TFakeMounts::TDisk::RemovableUsb, image.mountPoint(), "fuse.fusefat");

        const auto drives = platform::ListDrives();
        QCOMPARE(drives.size(), std::size_t(1));
        const auto &drive = drives.front();
        QCOMPARE(QString::fromStdString(drive.root), card.root);
        QVERIFY(drive.removable);
        // Debian 12's fusefat reports no size: the card counts as present and
        // its free space as unknown. Debian 13's reports the file system's
        // figures, which are the card's. Its files are limited to FAT's
        // 4 GiB - 1 either way.
        const QStorageInfo reported(image.mountPoint());
        if (reported.bytesTotal() <= 0) {
            QCOMPARE(drive.totalSize, std::int64_t(0));
            QCOMPARE(platform::GetDriveSpace(drive.root).available, std::int64_t(-1));
        } else {
            QVERIFY2(drive.totalSize > 60 * 1024 * 1024 && drive.totalSize <= 64 * 1024 * 1024,
                     qPrintable(QString::number(drive.totalSize)));
            QCOMPARE(drive.totalSize, reported.bytesTotal());
            QCOMPARE(platform::GetDriveSpace(drive.root).available, reported.bytesAvailable());
        }
        QCOMPARE(platform::MaxFileSize(drive.fileSystem), std::int64_t(4294967295LL));

        const QString book = card.root + "$VRDTB/01 - Boken, del 1 - CA12345";
        QVERIFY(QDir().mkpath(book));
        QFile file(book + "/ncc.html");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("<html/>"), qint64(7));
        file.close();
        platform::FlushDrive(drive.root);

        QVERIFY2(image.unmount(), qPrintable(image.errorString()));
        QCOMPARE(image.list(), (QStringList{"/$VRDTB/", "/$VRDTB/01 - Boken, del 1 - CA12345/",
                                            "/$VRDTB/01 - Boken, del 1 - CA12345/ncc.html"}));
        QCOMPARE(image.read("/$VRDTB/01 - Boken, del 1 - CA12345/ncc.html"), QByteArray("<html/>"));
    }

    void namesFatRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("colon") << "a:b";
        QTest::newRow("question mark") << "a?b";
        QTest::newRow("quote") << "a\"b";
        QTest::newRow("star") << "a*b";
        QTest::newRow("angle bracket") << "a<b";
        QTest::newRow("bar") << "a|b";
        QTest::newRow("backslash") << "a\\b";
    }
    void namesFatRefuses()
    {
        // The image really is FAT: it refuses what FAT cannot store.
        QFETCH(QString, name);
        QTemporaryDir dir;
        TFatImage image(dir.path(), 2);
        QVERIFY2(image.mount(dir.filePath("mnt")), qPrintable(image.errorString()));
        QFile file(dir.filePath("mnt/") + name);
        QVERIFY(!file.open(QIODevice::WriteOnly));
        QVERIFY2(image.unmount(), qPrintable(image.errorString()));
        QCOMPARE(image.list(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDrivesFatImage)
#include "tst_DrivesFatImage.moc"
