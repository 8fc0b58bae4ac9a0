// The local application-data folder follows $XDG_DATA_HOME with the XDG default;
// Downloads and Documents follow the user's XDG user dirs, Downloads also
// $XDG_DOWNLOAD_DIR; a missing download folder is made as the user makes
// folders, and one that cannot be made says why.
#include "KnownFolders.h"

#include "ScopedVariable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

// Sets up the environment, the user-dirs.dirs file and the folders on disk for each row, then
// compares the path or error that the platform functions give. The lookup tests settle which
// source wins: variable, file or default. The creation test steers CreateDownloadsFolder through
// $XDG_DOWNLOAD_DIR and checks permissions, owner and error codes. The environment and the umask
// belong to the whole process, so changes to them are undone within the test that makes them.
class TestKnownFolders : public QObject
{
    Q_OBJECT
private slots:
    void localAppDataFolder_data()
    {
        QTest::addColumn<QByteArray>("dataHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/tmp/xdg-data") << QStringLiteral("/tmp/xdg-data");
        // An empty array stands for a variable that is not set.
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
        // Kept in a local because QCOMPARE returns on a mismatch, which would skip the qputenv
        // below.
        const auto actual = platform::LocalAppDataFolder();
        qputenv("XDG_DATA_HOME", saved);
        QCOMPARE(QString::fromStdString(actual.string()), expected);
    }

    void userFolders_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // content of user-dirs.dirs, none when empty
        QTest::addColumn<QByteArray>("variable"); // $XDG_DOWNLOAD_DIR, unset when null
        QTest::addColumn<QString>("downloads");   // below the home folder, or absolute
        QTest::addColumn<QString>("documents");
        // The file is given as bytes, with ä as the UTF-8 pair C3 A4, since that is how it lies on
        // disk.
        const QByteArray named("XDG_DOWNLOAD_DIR=\"$HOME/H\xc3\xa4mtningar\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokument\"\n");
        QTest::newRow("named by the user")
            << named << QByteArray() << QStringLiteral("~/Hämtningar") << QStringLiteral("~/Dokument");
        QTest::newRow("no user dirs") << QByteArray() << QByteArray() << QStringLiteral("~/Downloads")
                                      << QStringLiteral("~/Documents");
        // The variable wins over the file for Downloads only; Documents still comes from the file.
        // $HOME is expanded in the variable as well.
        QTest::newRow("the variable before the file, below home")
            << named << QByteArray("$HOME/Nedladdat") << QStringLiteral("~/Nedladdat") << QStringLiteral("~/Dokument");
        // The slash at the end is dropped from the result.
        QTest::newRow("the variable, absolute")
            << QByteArray() << QByteArray("/tmp/tellmo-h\xc3\xa4mtat/") << QStringLiteral("/tmp/tellmo-hämtat")
            << QStringLiteral("~/Documents");
        // An unusable variable falls back to the file, not straight to ~/Downloads.
        QTest::newRow("a relative variable is ignored")
            << named << QByteArray("Nedladdat") << QStringLiteral("~/Hämtningar") << QStringLiteral("~/Dokument");
        // With the file's entry unusable too, the default is left. Documents has no line at all
        // and gets its default in the same way.
        QTest::newRow("a relative path in the file is ignored")
            << QByteArray("XDG_DOWNLOAD_DIR=\"Nedladdat\"\n") << QByteArray() << QStringLiteral("~/Downloads")
            << QStringLiteral("~/Documents");
    }
    void userFolders()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QByteArray, variable);
        QFETCH(QString, downloads);
        QFETCH(QString, documents);
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        // The test writes and removes user-dirs.dirs in this folder, so it fails unless the run
        // has set XDG_CONFIG_HOME. It should name a folder made for the tests, as a real
        // user-dirs.dirs there would be lost.
        QVERIFY(!config.isEmpty());
        QVERIFY(QDir().mkpath(config));
        QFile file(config + QStringLiteral("/user-dirs.dirs"));
        if (userDirs.isEmpty()) {
            // Clears what an earlier row may have left when a failed compare returned before the
            // remove() at the end.
            file.remove();
        } else {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(userDirs);
            // Closed here so that the content is on disk before the folders are looked up.
            file.close();
        }
        const TScopedVariable downloadDir("XDG_DOWNLOAD_DIR", variable);
        // Takes its argument by value because replace() changes the string in place.
        const auto expanded = [](QString APath) { return APath.replace(QStringLiteral("~"), QDir::homePath()); };
        QCOMPARE(QString::fromStdString(platform::DownloadsFolder().string()), expanded(downloads));
        QCOMPARE(QString::fromStdString(platform::DocumentsFolder().string()), expanded(documents));
        file.remove();
    }

    // What stands at the download folder's place before it is made.
    void createDownloadsFolder_data()
    {
        QTest::addColumn<QString>("layout");
        // Holds the number of a std::errc, compared below in the generic category.
        QTest::addColumn<int>("error"); // 0 when made

        QTest::newRow("missing") << "missing" << 0;
        QTest::newRow("missing, with the folders above it") << "missing deep" << 0;
        QTest::newRow("already there") << "exists" << 0;
        QTest::newRow("a link to a folder") << "link" << 0;
        QTest::newRow("a file at its name") << "file" << int(std::errc::not_a_directory);
        QTest::newRow("a file above it") << "file above" << int(std::errc::not_a_directory);
        // The name is taken although nothing can be reached through it, so the expected error is
        // file_exists and not a missing folder.
        QTest::newRow("a link to nowhere at its name") << "dangling link" << int(std::errc::file_exists);
    }
    void createDownloadsFolder()
    {
        QFETCH(QString, layout);
        QFETCH(int, error);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString folder = dir.filePath(QStringLiteral("Hämtade filer"));
        if (layout == QStringLiteral("missing deep")) {
            folder = dir.filePath(QStringLiteral("hem/användare/Hämtade filer"));
        } else if (layout == QStringLiteral("exists")) {
            QVERIFY(QDir().mkpath(folder));
            // A file inside shows later that an existing folder was kept and not made anew.
            QFile inside(folder + QStringLiteral("/bok.zip"));
            QVERIFY(inside.open(QIODevice::WriteOnly));
        } else if (layout == QStringLiteral("link")) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("mål"))));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("mål")), folder));
        } else if (layout == QStringLiteral("file") || layout == QStringLiteral("file above")) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file made above becomes the parent of the wanted folder: .../Hämtade
            // filer/Downloads.
            if (layout == QStringLiteral("file above"))
                folder += QStringLiteral("/Downloads");
        } else if (layout == QStringLiteral("dangling link")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("ingenstans")), folder));
        }
        const TScopedVariable downloadDir("XDG_DOWNLOAD_DIR", QFile::encodeName(folder));
        // Made with the user's usual permissions: everything the umask allows.
        const mode_t savedMask = ::umask(027);
        // The mask holds for the whole process, and the checks below can return at several points,
        // so a guard puts it back on each of them.
        const auto restoreMask = qScopeGuard([savedMask] { ::umask(savedMask); });

        try {
            const std::filesystem::path made = platform::CreateDownloadsFolder();
            // Getting here means nothing was raised, so a row that expects an error fails on this
            // line.
            QCOMPARE(error, 0);
            QCOMPARE(QFile::decodeName(QByteArray::fromStdString(made.native())), folder);
        } catch (const std::system_error &e) {
            // Two error codes are equal only if the category matches as well as the number. A row
            // expecting 0 fails here if anything is raised.
            QCOMPARE(e.code(), std::error_code(error, std::generic_category()));
            // The message must name the folder that was asked for, so the user can see which one
            // is meant.
            QVERIFY2(QString::fromUtf8(e.what()).contains(folder), e.what());
            // Making the folder must not follow the dangling link and create its target.
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("ingenstans"))));
            return;
        }
        QVERIFY(QFileInfo(folder).isDir());
        if (layout == QStringLiteral("exists"))
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/bok.zip")));
        // Covers both "missing" and "missing deep"; in the other layouts the folder's mode was
        // settled before the call.
        if (layout.startsWith(QStringLiteral("missing"))) {
            struct stat made = {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &made), 0);
            // A folder asked for with 0777 under the umask 027 ends up as 0777 & ~027 = 0750. The
            // mask 07777 drops the file type but keeps the setuid, setgid and sticky bits in the
            // compare.
            QCOMPARE(made.st_mode & 07777, mode_t(0750));
            QCOMPARE(made.st_uid, ::getuid());
        }
    }
};

QTEST_GUILESS_MAIN(TestKnownFolders)
#include "tst_KnownFolders.moc"
