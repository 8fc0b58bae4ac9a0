// The kernel's mount table reports each mount and unmount once through the
// watcher's handle; a fake table file is left to a file watch, and a table
// that cannot be opened gives neither.
#include "FatImage.h"
#include "MountTableWatcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Restores TELLMO_MOUNTINFO as it was when the scope ends.
class TMountInfoScope
{
public:
    TMountInfoScope()
        : FHad(qEnvironmentVariableIsSet("TELLMO_MOUNTINFO"))
        , FValue(qgetenv("TELLMO_MOUNTINFO"))
    {
    }
    ~TMountInfoScope()
    {
        if (FHad)
            qputenv("TELLMO_MOUNTINFO", FValue);
        else
            qunsetenv("TELLMO_MOUNTINFO");
    }

private:
    bool FHad;
    QByteArray FValue;
};

} // namespace

class TestMountTableWatcher : public QObject
{
    Q_OBJECT
private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("table"); // TELLMO_MOUNTINFO; empty: unset
        QTest::addColumn<bool>("handle");
        QTest::addColumn<bool>("file");
        QTest::newRow("the kernel's table") << QString() << true << false;
        QTest::newRow("the kernel's table by its name") << "/proc/self/mountinfo" << true << false;
        QTest::newRow("a fake table file") << "fake" << false << true;
        QTest::newRow("a table that cannot be opened") << "missing" << false << false;
    }
    void kinds()
    {
        QFETCH(QString, table);
        QFETCH(bool, handle);
        QFETCH(bool, file);
        const TMountInfoScope scope;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = table;
        if (table == "fake") {
            path = dir.filePath(QStringLiteral("mountinfo"));
            QFile fake(path);
            QVERIFY(fake.open(QIODevice::WriteOnly));
        } else if (table == "missing") {
            path = dir.filePath(QStringLiteral("none"));
        }
        if (path.isEmpty())
            qunsetenv("TELLMO_MOUNTINFO");
        else
            qputenv("TELLMO_MOUNTINFO", QFile::encodeName(path));

        platform::MountTableWatcher watcher;
        QCOMPARE(watcher.ChangeHandle() >= 0, handle);
        QCOMPARE(!watcher.TableFile().empty(), file);
        if (file)
            QCOMPARE(QFile::decodeName(watcher.TableFile().c_str()), path);
        QVERIFY(!watcher.WaitForChange(0));
    }

    // A real mount (a FAT image through fusefat) and its unmount, each
    // reported once. (Other programs may mount meanwhile, so a quiet table
    // is not asserted over time.)
    void mountAndUnmountAreReported()
    {
        FATIMAGE_SKIP_IF_UNAVAILABLE();
        const TMountInfoScope scope;
        qunsetenv("TELLMO_MOUNTINFO");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TFatImage image(dir.path(), 8);
        QVERIFY2(image.isValid(), qPrintable(image.errorString()));

        platform::MountTableWatcher watcher;
        QVERIFY(watcher.ChangeHandle() >= 0);

        QVERIFY2(image.mount(dir.filePath(QStringLiteral("KORT"))), qPrintable(image.errorString()));
        QVERIFY(watcher.WaitForChange(5000));
        QVERIFY(!watcher.WaitForChange(0));

        QVERIFY2(image.unmount(), qPrintable(image.errorString()));
        QVERIFY(watcher.WaitForChange(5000));
        QVERIFY(!watcher.WaitForChange(0));
    }
};

QTEST_GUILESS_MAIN(TestMountTableWatcher)
#include "tst_MountTableWatcher.moc"
