// Moving files and folders into the freedesktop Trash of a private home.
#include "Trash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestTrash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void movesIntoTheHomeTrash_data();
    void movesIntoTheHomeTrash();
    void missingItemRaisesTheSystemText();
    void unusableHomeTrashKeepsTheItem();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestTrash::init()
{
    // The Trash is looked up beside the home; keep both in one temporary
    // folder so that nothing lands in a shared trash of another volume.
    m_home = std::make_unique<QTemporaryDir>(QDir::home().filePath(QStringLiteral("trash-XXXXXX")));
    QVERIFY(m_home->isValid());
    qputenv("XDG_DATA_HOME", m_home->filePath(QStringLiteral("data")).toUtf8());
}

void TestTrash::movesIntoTheHomeTrash_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::newRow("file") << QStringLiteral("Bok 1.zip") << false;
    QTest::newRow("folder") << QStringLiteral("$VRDTB") << true;
}

void TestTrash::movesIntoTheHomeTrash()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    const QString source = m_home->filePath(QStringLiteral("downloads/") + name);
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("downloads"))));
    if (folder) {
        QVERIFY(QDir().mkpath(source));
    } else {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("book");
    }

    platform::MoveToTrash(source.toStdString());

    QVERIFY(!QFileInfo::exists(source));
    const QString trash = m_home->filePath(QStringLiteral("data/Trash"));
    QVERIFY(QFileInfo::exists(trash + QStringLiteral("/files/") + name));
    QFile info(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    QVERIFY(info.open(QIODevice::ReadOnly));
    QVERIFY(info.readAll().contains("Path="));
}

void TestTrash::missingItemRaisesTheSystemText()
{
    const QString missing = m_home->filePath(QStringLiteral("no such book.zip"));
    try {
        platform::MoveToTrash(missing.toStdString());
        QFAIL("no error for a missing file");
    } catch (const platform::TrashError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QString::fromUtf8(std::strerror(ENOENT)));
    }
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("data/Trash/files"))));
}

void TestTrash::unusableHomeTrashKeepsTheItem()
{
    // A file where the Trash folder should be: the item stays where it is
    // and nothing is moved anywhere else (such as the current folder).
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("data"))));
    QFile blocker(m_home->filePath(QStringLiteral("data/Trash")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString source = m_home->filePath(QStringLiteral("kept.zip"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QVERIFY_THROWS_EXCEPTION(platform::TrashError, platform::MoveToTrash(source.toStdString()));
    QVERIFY(QFileInfo::exists(source));
    QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("files/kept.zip"))));
}

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_Trash.moc"
