// The window's watches: a mount or unmount of the kernel's table, and every
// way a fake table file is written, give one signal each; the download
// folder's watch sees book files come and go, the folder appearing later,
// and a switch to another folder.
#include "ChangeWatch.h"
#include "FakeMounts.h"
#include "FatImage.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

void WriteFile(const QString &APath, const QByteArray &ABytes)
{
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(ABytes), ABytes.size());
}

} // namespace

class TestChangeWatch : public QObject
{
    Q_OBJECT

private slots:
    void kernelTable()
    {
        FATIMAGE_SKIP_IF_UNAVAILABLE();
        const QByteArray saved = qgetenv("TELLMO_MOUNTINFO");
        qunsetenv("TELLMO_MOUNTINFO");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TFatImage image(dir.path(), 8);
        QVERIFY2(image.isValid(), qPrintable(image.errorString()));

        TMountTableWatch watch;
        watch.Start();
        QSignalSpy changed(&watch, &TMountTableWatch::Changed);
        QVERIFY2(image.mount(dir.filePath(QStringLiteral("KORT"))), qPrintable(image.errorString()));
        QVERIFY(changed.wait(5000));
        QVERIFY2(image.unmount(), qPrintable(image.errorString()));
        QVERIFY(changed.wait(5000));

        // Stopped, it is silent.
        watch.Stop();
        changed.clear();
        QVERIFY2(image.mount(dir.filePath(QStringLiteral("KORT"))), qPrintable(image.errorString()));
        QVERIFY(!changed.wait(2 * TMountTableWatch::SettleMs + 300));
        QVERIFY(image.unmount());
        if (!saved.isNull())
            qputenv("TELLMO_MOUNTINFO", saved);
    }

    // A fake table is written in place, or replaced as a whole; the watch
    // goes on after either. A burst of writes gives one signal.
    void fakeTableFile_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("written in place") << false;
        QTest::newRow("replaced by a new file") << true;
    }
    void fakeTableFile()
    {
        QFETCH(bool, replace);
        TFakeMounts mounts;
        QVERIFY(mounts.isValid());
        const QString table = QDir(mounts.path()).filePath(QStringLiteral("mountinfo"));
        TMountTableWatch watch;
        watch.Start();
        QSignalSpy changed(&watch, &TMountTableWatch::Changed);
        for (int round = 0; round < 2; ++round) {
            const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb,
                                                   QStringLiteral("KORT%1").arg(round));
            if (replace) {
                QSaveFile file(table);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(mounts.mountInfo());
                QVERIFY(file.commit());
            }
            QVERIFY(changed.wait(3000));
            QTest::qWait(2 * TMountTableWatch::SettleMs);
            QCOMPARE(changed.count(), 1);
            changed.clear();
        }
    }

    void folder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString downloads = dir.filePath(QStringLiteral("Hämtade filer"));
        TFolderWatch watch;
        QSignalSpy changed(&watch, &TFolderWatch::Changed);

        // Not there yet: nothing to watch until it is asked for again.
        watch.Watch(downloads);
        QVERIFY(watch.WatchedFolder().isEmpty());
        QVERIFY(QDir().mkpath(downloads));
        watch.Watch(downloads);
        QCOMPARE(watch.WatchedFolder(), downloads);
        QVERIFY(!changed.wait(TFolderWatch::SettleMs + 200));

        // A book written under a temporary name and renamed when done, as
        // browsers do: one signal for the burst.
        WriteFile(QDir(downloads).filePath(QStringLiteral("Boken.zip.part")), "PK\x05\x06");
        QVERIFY(QFile::rename(QDir(downloads).filePath(QStringLiteral("Boken.zip.part")),
                              QDir(downloads).filePath(QStringLiteral("Boken.zip"))));
        QVERIFY(changed.wait(3000));
        QTest::qWait(TFolderWatch::SettleMs + 100);
        QCOMPARE(changed.count(), 1);

        changed.clear();
        QVERIFY(QFile::remove(QDir(downloads).filePath(QStringLiteral("Boken.zip"))));
        QVERIFY(changed.wait(3000));

        // Another folder is a change by itself, and the old one is left.
        const QString other = dir.filePath(QStringLiteral("Annan"));
        QVERIFY(QDir().mkpath(other));
        changed.clear();
        watch.Watch(other);
        QCOMPARE(watch.WatchedFolder(), other);
        QVERIFY(changed.wait(3000));
        changed.clear();
        WriteFile(QDir(downloads).filePath(QStringLiteral("Gammal.zip")), "PK\x05\x06");
        QVERIFY(!changed.wait(TFolderWatch::SettleMs + 200));

        // The folder removed and made again: armed anew when asked.
        QVERIFY(QDir(other).removeRecursively());
        QVERIFY(changed.wait(3000));
        QVERIFY(watch.WatchedFolder().isEmpty());
        QVERIFY(QDir().mkpath(other));
        watch.Watch(other);
        QCOMPARE(watch.WatchedFolder(), other);
        changed.clear();
        WriteFile(QDir(other).filePath(QStringLiteral("Ny.zip")), "PK\x05\x06");
        QVERIFY(changed.wait(3000));
    }
};

QTEST_MAIN(TestChangeWatch)
#include "tst_ChangeWatch.moc"
