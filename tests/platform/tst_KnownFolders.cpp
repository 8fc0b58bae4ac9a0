// The local application-data folder follows $XDG_DATA_HOME with the XDG default.
#include "KnownFolders.h"

#include <QDir>
#include <QTest>

class TestKnownFolders : public QObject
{
    Q_OBJECT
private slots:
    void localAppDataFolder_data()
    {
        QTest::addColumn<QByteArray>("dataHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/tmp/xdg-data") << QStringLiteral("/tmp/xdg-data");
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + QStringLiteral("/.local/share");
        // A relative value is invalid under the XDG rules and is ignored.
        QTest::newRow("relative") << QByteArray("data") << QDir::homePath() + QStringLiteral("/.local/share");
    }
    void localAppDataFolder()
    {
        QFETCH(QByteArray, dataHome);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        if (dataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome);
        const auto actual = platform::LocalAppDataFolder();
        qputenv("XDG_DATA_HOME", saved);
        QCOMPARE(QString::fromStdString(actual.string()), expected);
    }
};

QTEST_GUILESS_MAIN(TestKnownFolders)
#include "tst_KnownFolders.moc"
