// Flushing a card's file system: success on a real folder, and the reason
// when the root cannot be opened.
#include "Devices.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <system_error>

class TestDrivesFlush : public QObject
{
    Q_OBJECT
private slots:
    void flush_data()
    {
        QTest::addColumn<QString>("entry"); // created in a temporary folder
        QTest::addColumn<int>("error");     // errno expected, 0 for success

        QTest::newRow("card root") << "card/" << 0;
        QTest::newRow("card root without slash") << "card" << 0;
        QTest::newRow("root that is gone") << "" << ENOENT;
        QTest::newRow("root that is a file") << "file" << ENOTDIR;
    }
    void flush()
    {
        QFETCH(QString, entry);
        QFETCH(int, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir("card"));
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const QString root = entry.isEmpty() ? dir.filePath("gone/") : dir.filePath(entry);
        try {
            platform::FlushDrive(root.toStdString());
            QCOMPARE(0, error);
        } catch (const std::system_error &e) {
            QCOMPARE(e.code().value(), error);
            QVERIFY2(QString::fromStdString(e.what()).contains(root), e.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestDrivesFlush)
#include "tst_DrivesFlush.moc"
