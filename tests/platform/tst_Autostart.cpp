// Start-at-log-in entries as XDG autostart files: the Exec line the desktop
// runs, round trips, what the user added to an entry and the desktop's
// switches that turn it off, names that look like paths, and unusable
// folders.
#include "Autostart.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the whole file as UTF-8 text. A file that can't be opened gives an empty string, so a
// missing entry shows up as a failed comparison in the caller.
QString fileText(const std::filesystem::path &AFile)
{
    QFile in(QString::fromStdString(AFile.string()));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll());
}

} // namespace

// Each test function, and each data row of one, runs init() first and so begins with an empty
// configuration folder. That is why nearly all tests can use the same title "T" without seeing
// each other's entries. The tests check both sides of an entry: the raw text on disk and what the
// platform functions read back from it.
class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void execLineQuotesThePath_data();
    void execLineQuotesThePath();
    void rewritingReplacesTheEntry();
    void rewritingTheSameEntryLeavesTheFile();
    void rewritingKeepsWhatTheUserAdded_data();
    void rewritingKeepsWhatTheUserAdded();
    void removeAndMissingFolder();
    void titleNamesOneFileInTheFolder();
    void unusableFolderRaises_data();
    void unusableFolderRaises();

private:
    // Owns the configuration folder of the running test or row. Replacing it deletes the previous
    // folder with everything in it.
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestAutostart::init()
{
    // The new folder is made before the old one is destroyed, so the two never share a path.
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // XDG places the autostart folder below this variable. It must be set before the first
    // platform call of a test, or the entries would land in the configuration of whoever runs the
    // suite.
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void TestAutostart::execLineQuotesThePath_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("execLine");    // as it stands in the file
    // One layer of escaping less than execLine. A $ in the path is \$ here and \\$ in the file; a
    // single backslash is two here and four in the file. The doubled % is the same in both, as it
    // belongs to the command line itself.
    QTest::addColumn<QString>("commandLine"); // as AutostartCommand gives it back

    // The blank after the closing quote is written even when no parameters follow, so both
    // expected values end in one.
    QTest::newRow("plain, no parameters") << "/usr/bin/tellmo"
                                          << ""
                                          << "Exec=\"/usr/bin/tellmo\" "
                                          << "\"/usr/bin/tellmo\" ";
    // Only the path is quoted; the parameters follow as the caller gave them, so two of them stay
    // two arguments.
    QTest::newRow("blanks and parameters") << "/opt/My Apps/tellmo"
                                           << "--tray -v"
                                           << "Exec=\"/opt/My Apps/tellmo\" --tray -v"
                                           << "\"/opt/My Apps/tellmo\" --tray -v";
    // Inside quotes the desktop expands $ and ` and ends at "; % starts a
    // field code; a backslash is escaped once for Exec and once for the file.
    QTest::newRow("shell characters") << "/tmp/a$HOME`id`\"q\"/100%/x\\y"
                                      << ""
                                      << "Exec=\"/tmp/a\\\\$HOME\\\\`id\\\\`\\\\\"q\\\\\"/100%%/x\\\\\\\\y\" "
                                      << "\"/tmp/a\\$HOME\\`id\\`\\\"q\\\"/100%%/x\\\\y\" ";
    // The file holds a backslash and the letter n, and reading gives the real line break back.
    // Written raw, the break would end the Exec line and leave "b" as a line of its own.
    QTest::newRow("line break in parameters") << "/usr/bin/tellmo"
                                              << "a\nb"
                                              << "Exec=\"/usr/bin/tellmo\" a\\nb"
                                              << "\"/usr/bin/tellmo\" a\nb";
}

void TestAutostart::execLineQuotesThePath()
{
    QFETCH(QString, executable);
    QFETCH(QString, parameters);
    QFETCH(QString, execLine);
    QFETCH(QString, commandLine);

    platform::WriteAutostartEntry("Tellmo Vuzoruzize", executable.toStdString(), parameters.toStdString());
    const QStringList lines = fileText(platform::AutostartFile("Tellmo Vuzoruzize")).split(QLatin1Char('\n'));
    // value(0) gives an empty string for an empty list, so this check fails instead of reading out
    // of range.
    QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Name=Tellmo Vuzoruzize")));
    // Compares whole lines, so a lost trailing blank fails too. On failure the file is printed
    // with | between its lines.
    QVERIFY2(lines.contains(execLine), qPrintable(lines.join(QLatin1Char('|'))));
    QCOMPARE(QString::fromStdString(platform::AutostartCommand("Tellmo Vuzoruzize").value_or("<none>")), commandLine);
}

void TestAutostart::rewritingReplacesTheEntry()
{
    platform::WriteAutostartEntry("T", "/old/path", "--old");
    platform::WriteAutostartEntry("T", "/new/path", "");
    QCOMPARE(QString::fromStdString(*platform::AutostartCommand("T")), QStringLiteral("\"/new/path\" "));
    // Hidden files are listed as well, so a temporary file left beside the entry under a dot name
    // would fail the comparison.
    const QStringList files = QDir(QString::fromStdString(platform::AutostartFolder().string()))
                                  .entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, QStringList{QStringLiteral("T.desktop")});
}

// The program writes its entry at every start: an entry that reads so
// already is not replaced (same inode), a changed one is.
void TestAutostart::rewritingTheSameEntryLeavesTheFile()
{
    // Gives 0 when there is no file, hence the check on the first value before it is compared with
    // later ones.
    const auto inode = [] {
        struct stat status = {};
        return ::stat(platform::AutostartFile("T").c_str(), &status) == 0 ? status.st_ino : 0;
    };
    platform::WriteAutostartEntry("T", "/usr/bin/tellmo", "");
    const ino_t first = inode();
    QVERIFY(first != 0);
    platform::WriteAutostartEntry("T", "/usr/bin/tellmo", "");
    QCOMPARE(inode(), first);
    platform::WriteAutostartEntry("T", "/usr/bin/tellmo", "--tray");
    // A changed entry must come as another file put in the old one's place; writing into the
    // existing file would keep the inode.
    QVERIFY(inode() != first);
    QCOMPARE(QString::fromStdString(*platform::AutostartCommand("T")), QStringLiteral("\"/usr/bin/tellmo\" --tray"));
}

void TestAutostart::rewritingKeepsWhatTheUserAdded_data()
{
    QTest::addColumn<QString>("before"); // the entry as the user's desktop left it
    QTest::addColumn<bool>("turnOn");    // written with the switches turned on
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("offBefore"); // AutostartEntrySwitchedOff before and after
    QTest::addColumn<bool>("offAfter");

    // The four lines the program writes itself, in the order in which missing ones are added. It
    // serves the rows where these keys stand together in that order.
    const QString ours = QStringLiteral("Type=Application\nName=T\nExec=\"/new\" \nTerminal=false\n");
    QTest::newRow("hidden stays")
        << "[Desktop Entry]\nType=Application\nName=T\nExec=\"/old\" \nTerminal=false\nHidden=true\n"
        << false << "[Desktop Entry]\n" + ours + "Hidden=true\n"
        << true << true;
    // Exec is replaced where it stands, while the missing Type and Terminal go to the end of the
    // entry group, before the blank line. The Exec of the action group is not the entry's and
    // stays "other".
    QTest::newRow("desktop switch and the user's lines stay")
        << "# mine\n[Desktop Entry]\nName=T\nName[sv]=Tee\nExec=/old --x\nIcon=tellmo\n"
           "X-GNOME-Autostart-enabled=false\n\n[Desktop Action more]\nExec=other\n"
        << false
        << "# mine\n[Desktop Entry]\nName=T\nName[sv]=Tee\nExec=\"/new\" \nIcon=tellmo\n"
           "X-GNOME-Autostart-enabled=false\nType=Application\nTerminal=false\n\n[Desktop Action more]\nExec=other\n"
        << true << true;
    // Blanks around the equals sign don't hide the switch, and the line is kept exactly as it was
    // spelt.
    QTest::newRow("another desktop's switch")
        << "[Desktop Entry]\nExec=/old\nX-MATE-Autostart-enabled = false\n"
        << false
        << "[Desktop Entry]\nExec=\"/new\" \nX-MATE-Autostart-enabled = false\nType=Application\nName=T\n"
           "Terminal=false\n"
        << true << true;
    QTest::newRow("turned on: both switches go, the rest stays")
        << "[Desktop Entry]\nHidden=true\nType=Application\nName=T\nComment=mine\nExec=\"/old\" \n"
           "Terminal=false\nX-GNOME-Autostart-enabled=false\n"
        << true << "[Desktop Entry]\nType=Application\nName=T\nComment=mine\nExec=\"/new\" \nTerminal=false\n"
        << true << false;
    // A switch that is present but on doesn't count as switched off, and with Exec already right
    // the text comes out unchanged.
    QTest::newRow("switches that are on")
        << "[Desktop Entry]\n" + ours + "Hidden=false\nX-GNOME-Autostart-enabled=true\n"
        << false << "[Desktop Entry]\n" + ours + "Hidden=false\nX-GNOME-Autostart-enabled=true\n"
        << false << false;
    // With no entry group in the file, one is put in front of what was there, with a blank line
    // between.
    QTest::newRow("a switch outside the entry group counts for nothing")
        << "[Other]\nHidden=true\n"
        << false << "[Desktop Entry]\n" + ours + "\n[Other]\nHidden=true\n"
        << false << false;
    // The new value takes the place of the first Exec, and the second is dropped.
    QTest::newRow("a repeated key is written once")
        << "[Desktop Entry]\nExec=/a\nName=T\nExec=/b\n"
        << false << "[Desktop Entry]\nExec=\"/new\" \nName=T\nType=Application\nTerminal=false\n"
        << false << false;
}

void TestAutostart::rewritingKeepsWhatTheUserAdded()
{
    QFETCH(QString, before);
    QFETCH(bool, turnOn);
    QFETCH(QString, after);
    QFETCH(bool, offBefore);
    QFETCH(bool, offAfter);

    QVERIFY(QDir().mkpath(QString::fromStdString(platform::AutostartFolder().string())));
    {
        // The inner block closes the file, which flushes the text before the platform functions
        // read it.
        QFile file(QString::fromStdString(platform::AutostartFile("T").string()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before.toUtf8());
    }
    // Must come before the rewrite, which may remove the switches.
    QCOMPARE(platform::AutostartEntrySwitchedOff("T"), offBefore);

    platform::WriteAutostartEntry("T", "/new", "",
                                  turnOn ? platform::AutostartSwitches::TurnOn : platform::AutostartSwitches::Keep);
    QCOMPARE(fileText(platform::AutostartFile("T")), after);
    QCOMPARE(platform::AutostartEntrySwitchedOff("T"), offAfter);
    QCOMPARE(QString::fromStdString(platform::AutostartCommand("T").value_or("<none>")), QStringLiteral("\"/new\" "));
}

void TestAutostart::removeAndMissingFolder()
{
    // No autostart folder at all: nothing is registered, nothing to remove.
    QVERIFY(!std::filesystem::exists(platform::AutostartFolder()));
    QVERIFY(!platform::AutostartEntryExists("T"));
    QVERIFY(!platform::AutostartCommand("T").has_value());
    QVERIFY(!platform::AutostartEntrySwitchedOff("T"));
    // Removing what isn't there must pass quietly: an exception here would fail the test. The same
    // holds for the second removal at the end.
    platform::RemoveAutostartEntry("T");

    platform::WriteAutostartEntry("T", "/x", "");
    QVERIFY(platform::AutostartEntryExists("T"));
    QVERIFY(!platform::AutostartEntryExists("t")); // titles are exact
    platform::RemoveAutostartEntry("T");
    QVERIFY(!platform::AutostartEntryExists("T"));
    platform::RemoveAutostartEntry("T");
}

void TestAutostart::titleNamesOneFileInTheFolder()
{
    const std::string title = "../../evil/x";
    const auto file = platform::AutostartFile(title);
    // The slashes of the title must not act as separators, so the file lies directly in the
    // autostart folder.
    QCOMPARE(file.parent_path(), platform::AutostartFolder());
    platform::WriteAutostartEntry(title, "/x", "");
    QVERIFY(std::filesystem::exists(file));
    QVERIFY(platform::AutostartEntryExists(title));
    // A title that already contains %2F is a different title and must not find the entry of the
    // one with a slash.
    QVERIFY(!platform::AutostartEntryExists("../../evil%2Fx"));
    // Where ../../evil would lead if it were followed from the autostart folder.
    QVERIFY(!std::filesystem::exists(platform::AutostartFolder().parent_path().parent_path() / "evil"));
}

void TestAutostart::unusableFolderRaises_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    // A file where the folder should be fails for everyone, root included;
    // a folder without rights fails only for ordinary users.
    QTest::newRow("file in the folder's place") << true;
    QTest::newRow("folder without rights") << false;
}

void TestAutostart::unusableFolderRaises()
{
    QFETCH(bool, folderIsAFile);
    const QString folder = QString::fromStdString(platform::AutostartFolder().string());
    if (folderIsAFile) {
        QFile blocker(folder);
        // Opening for writing creates the file, so the folder's path is taken.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        if (::geteuid() == 0)
            QSKIP("root ignores folder rights");
        QVERIFY(QDir().mkpath(folder));
        // An empty set of permissions: not even the owner may list, enter or write to the folder.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
    }
    QVERIFY_THROWS_EXCEPTION(platform::AutostartError, platform::WriteAutostartEntry("T", "/x", ""));
    // A folder that can't be used is an error even for a plain question, unlike a missing folder,
    // where the answer is simply no.
    QVERIFY_THROWS_EXCEPTION(platform::AutostartError, platform::AutostartEntryExists("T"));
    QVERIFY_THROWS_EXCEPTION(platform::AutostartError, platform::RemoveAutostartEntry("T"));
    // Gives the owner the rights back so that the temporary folder can be cleared away.
    if (!folderIsAFile)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_Autostart.moc"
