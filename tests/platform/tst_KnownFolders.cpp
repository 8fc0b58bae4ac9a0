// The local application-data folder follows $XDG_DATA_HOME with the XDG default;
// Downloads and Documents follow the user's XDG user dirs.
#include "KnownFolders.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Checks folder lookups by changing what they depend on: an environment variable for the data
// folder, and a user-dirs.dirs file for Downloads and Documents. The tests alter state of the
// whole process or files on disk, so they put back or remove what they set.
class TestKnownFolders : public QObject
{
    Q_OBJECT
private slots:
    void localAppDataFolder_data()
    {
        QTest::addColumn<QByteArray>("dataHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/tmp/xdg-data") << QStringLiteral("/tmp/xdg-data");
        // The empty array tells the test to unset the variable, not to set it to an empty value.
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
        // Comes before the compare, because a failing QCOMPARE returns at once and would leave the
        // row's value in place for later tests.
        qputenv("XDG_DATA_HOME", saved);
        QCOMPARE(QString::fromStdString(actual.string()), expected);
    }

    void userFolders_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // content of user-dirs.dirs, none when empty
        QTest::addColumn<QString>("downloads");
        QTest::addColumn<QString>("documents");
        QTest::newRow("named by the user")
            << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/H\xc3\xa4mtningar\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokument\"\n")
            << QStringLiteral("/Hämtningar") << QStringLiteral("/Dokument");
        QTest::newRow("no user dirs") << QByteArray() << QStringLiteral("/Downloads")
                                      << QStringLiteral("/Documents");
    }
    void userFolders()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, downloads);
        QFETCH(QString, documents);
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        // The file below is overwritten and removed, so the folder must be named explicitly. An
        // empty value would turn the path into /user-dirs.dirs.
        QVERIFY(!config.isEmpty());
        QVERIFY(QDir().mkpath(config));
        QFile file(config + QStringLiteral("/user-dirs.dirs"));
        if (userDirs.isEmpty()) {
            // Clears away a file left by an earlier run, so that the defaults apply.
            file.remove();
        } else {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(userDirs);
            // Writes the buffered text to disk before the lookup reads it.
            file.close();
        }
        // $HOME in the file must come back expanded, so "$HOME/Dokument" is expected as the home
        // path plus /Dokument.
        QCOMPARE(QString::fromStdString(platform::DownloadsFolder().string()), QDir::homePath() + downloads);
        QCOMPARE(QString::fromStdString(platform::DocumentsFolder().string()), QDir::homePath() + documents);
        file.remove();
    }
};

QTEST_GUILESS_MAIN(TestKnownFolders)
#include "tst_KnownFolders.moc"
