// Shell registration through TrWindows on a private per-machine key store:
// folder and file menu entries, their assertion and error messages, the
// elevated restart through a recording stand-in for pkexec, Internet
// shortcut files and the recycle bin of a private home.
#include "KeyStore.h"
#include "rExceptions.h"
#include "rWindows.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

namespace {

// The parent keys of the entries for folders and for files of every type. Both end in a separator,
// so a test appends the entry name directly.
const std::string kFolderMenu = "Software\\Classes\\Directory\\Shell\\";
const std::string kFileMenu = "Software\\Classes\\*\\shell\\";

QString running()
{
    return QCoreApplication::applicationFilePath();
}

QString readDefault(const std::string &AKey)
{
    const platform::KeyStore store(platform::KeyRoot::LocalMachine);
    const auto value = store.ReadString(AKey, "");
    return value ? QString::fromStdString(*value) : QStringLiteral("<none>");
}

// Runs the program's main loop until something ends it, or until the guard
// ends it with 7 after guardMs.
int runMainLoop(int AGuardMs)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(AGuardMs);
    return QCoreApplication::exec();
}

// The raw content of the store file, compared before and after a call to show that it changed
// nothing. A file that cannot be opened, such as one not created yet, gives an empty array.
QByteArray storeBytes()
{
    QFile file(QString::fromStdString(platform::KeyStoreFile(platform::KeyRoot::LocalMachine).string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestShellRegistration : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void registerFolderEntry_data();
    void registerFolderEntry();
    void registerTwiceKeepsTheFirst();
    void unregister();
    void unregisterWithoutCommandRaisesCode001();
    void blankNameTouchesNoOtherEntry();
    void folderEntryWithoutRightsRaises();
    void contextMenuEntry_data();
    void contextMenuEntry();
    void contextMenuWithoutRightsReportsNothing();
    void blankNamesFailWithTheirAssertion_data();
    void blankNamesFailWithTheirAssertion();
    void relaunchHandsArgumentsToTheElevator_data();
    void relaunchHandsArgumentsToTheElevator();
    void relaunchWithoutElevatorRaisesAndKeepsRunning();
    void urlLinkFile();
    void recycleBin();

private:
    // Holds the private key store, the private data home and the files the tests make. Assigning a
    // new folder in init deletes the one before it.
    std::unique_ptr<QTemporaryDir> m_root;
    // PATH as it was before any test changed it.
    QByteArray m_path;
};

void TestShellRegistration::init()
{
    m_root = std::make_unique<QTemporaryDir>(QDir::home().filePath(QStringLiteral("shell-XXXXXX")));
    QVERIFY(m_root->isValid());
    qputenv("TELLMO_KEYSTORE_MACHINE_DIR", m_root->filePath(QStringLiteral("machine")).toUtf8());
    qputenv("XDG_DATA_HOME", m_root->filePath(QStringLiteral("data")).toUtf8());
    if (m_path.isEmpty())
        m_path = qgetenv("PATH");
    qputenv("PATH", m_path);
}

void TestShellRegistration::registerFolderEntry_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("expectedCaption");
    QTest::newRow("caption and parameters") << "Kopiera till kort"
                                            << "--copy \"%1\""
                                            << "Kopiera till kort";
    QTest::newRow("empty caption gives the name") << ""
                                                  << ""
                                                  << "TellmoCopy";
    QTest::newRow("blank caption gives the name") << "  "
                                                  << "-x"
                                                  << "TellmoCopy";
}

void TestShellRegistration::registerFolderEntry()
{
    QFETCH(QString, caption);
    QFETCH(QString, params);
    QFETCH(QString, expectedCaption);
    QVERIFY(!TrWindows::IsAppRegisteredWindowsExplorer(QStringLiteral("TellmoCopy")));
    TrWindows::RegisterWithWindowsExplorer(QStringLiteral("TellmoCopy"), caption, params);
    QVERIFY(TrWindows::IsAppRegisteredWindowsExplorer(QStringLiteral("TellmoCopy")));
    QCOMPARE(readDefault(kFolderMenu + "TellmoCopy"), expectedCaption);
    QCOMPARE(readDefault(kFolderMenu + "TellmoCopy\\command"), "\"" + running() + "\" " + params);
}

void TestShellRegistration::registerTwiceKeepsTheFirst()
{
    TrWindows::RegisterWithWindowsExplorer(QStringLiteral("N"), QStringLiteral("First"), QStringLiteral("-1"));
    const QByteArray before = storeBytes();
    TrWindows::RegisterWithWindowsExplorer(QStringLiteral("n"), QStringLiteral("Second"), QStringLiteral("-2"));
    QCOMPARE(storeBytes(), before);
    QCOMPARE(readDefault(kFolderMenu + "N"), QStringLiteral("First"));
}

void TestShellRegistration::unregister()
{
    // Absent: no error, nothing written.
    TrWindows::RegisterWithWindowsExplorer(QStringLiteral("Other"), QString(), QString());
    const QByteArray before = storeBytes();
    TrWindows::UnRegisterFromWindowsExplorer(QStringLiteral("Missing"));
    QCOMPARE(storeBytes(), before);

    TrWindows::RegisterWithWindowsExplorer(QStringLiteral("N"), QString(), QString());
    TrWindows::UnRegisterFromWindowsExplorer(QStringLiteral("N"));
    QVERIFY(!TrWindows::IsAppRegisteredWindowsExplorer(QStringLiteral("N")));
    QVERIFY(TrWindows::IsAppRegisteredWindowsExplorer(QStringLiteral("Other")));
}

void TestShellRegistration::unregisterWithoutCommandRaisesCode001()
{
    platform::KeyStore store(platform::KeyRoot::LocalMachine);
    QVERIFY(store.CreateKey(kFolderMenu + "Half"));
    try {
        TrWindows::UnRegisterFromWindowsExplorer(QStringLiteral("Half"));
        QFAIL("no error raised");
    } catch (const ErException &error) {
        QCOMPARE(error.Message(), QStringLiteral("Failed to unregister app from Windows Explorer: Internal code 001"));
    }
    QVERIFY(TrWindows::IsAppRegisteredWindowsExplorer(QStringLiteral("Half")));
}

void TestShellRegistration::blankNameTouchesNoOtherEntry()
{
    // A blank name would address the menu itself, with every entry below it.
    TrWindows::RegisterWithWindowsExplorer(QStringLiteral("Other"), QString(), QString());
    platform::KeyStore store(platform::KeyRoot::LocalMachine);
    QVERIFY(store.WriteString(kFolderMenu + "command", "", "stray"));
    const QByteArray before = storeBytes();
    TrWindows::UnRegisterFromWindowsExplorer(QString());
    TrWindows::UnRegisterFromWindowsExplorer(QStringLiteral(" "));
    QCOMPARE(storeBytes(), before);
    QVERIFY(!TrWindows::IsAppRegisteredWindowsExplorer(QString()));
}

void TestShellRegistration::folderEntryWithoutRightsRaises()
{
    // A file where the store's folder belongs: nothing can be written there,
    // as for an ordinary user and the per-machine store.
    QFile blocker(m_root->filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TELLMO_KEYSTORE_MACHINE_DIR", m_root->filePath(QStringLiteral("blocked/machine")).toUtf8());
    try {
        TrWindows::RegisterWithWindowsExplorer(QStringLiteral("N"), QString(), QString());
        QFAIL("no error raised");
    } catch (const ErException &error) {
        QCOMPARE(error.Message(),
                 QStringLiteral(
                     "To register the app as a Windows Explorer extension, it needs to run in Administrator mode"));
    }
}

void TestShellRegistration::contextMenuEntry_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("expectedCommand"); // "<running>" stands for this executable
    QTest::newRow("running executable") << "Öppna i Tellmo"
                                        << "--open"
                                        << ""
                                        << "\"<running>\" --open";
    QTest::newRow("blank application path") << ""
                                            << ""
                                            << "  "
                                            << "\"<running>\" ";
    QTest::newRow("given application") << "C"
                                       << "-p \"a b\""
                                       << "/opt/x/app"
                                       << "\"/opt/x/app\" -p \"a b\"";
}

void TestShellRegistration::contextMenuEntry()
{
    QFETCH(QString, caption);
    QFETCH(QString, params);
    QFETCH(QString, application);
    QFETCH(QString, expectedCommand);
    expectedCommand.replace(QStringLiteral("<running>"), running());

    QVERIFY(!TrWindows::IsOnContextMenu(QStringLiteral("Tellmo")));
    TrWindows::AddToContextMenu(QStringLiteral("Tellmo"), caption, params, application);
    QVERIFY(TrWindows::IsOnContextMenu(QStringLiteral("Tellmo")));
    QCOMPARE(readDefault(kFileMenu + "Tellmo"), caption);
    QCOMPARE(readDefault(kFileMenu + "Tellmo\\command"), expectedCommand);

    TrWindows::RemoveFromContextMenu(QStringLiteral("Tellmo"));
    QVERIFY(!TrWindows::IsOnContextMenu(QStringLiteral("Tellmo")));
    TrWindows::RemoveFromContextMenu(QStringLiteral("Never added"));
}

void TestShellRegistration::contextMenuWithoutRightsReportsNothing()
{
    QFile blocker(m_root->filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TELLMO_KEYSTORE_MACHINE_DIR", m_root->filePath(QStringLiteral("blocked/machine")).toUtf8());
    TrWindows::AddToContextMenu(QStringLiteral("Tellmo"), QStringLiteral("C"), QString(), QString());
    TrWindows::RemoveFromContextMenu(QStringLiteral("Tellmo"));
    QVERIFY(!TrWindows::IsOnContextMenu(QStringLiteral("Tellmo")));
}

void TestShellRegistration::blankNamesFailWithTheirAssertion_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString folder = QStringLiteral("Name cannot be empty when registering app with Windows Explorer");
    const QString menu = QStringLiteral("AName cannot be empty");
    QTest::newRow("register, empty") << 0 << QString() << folder;
    QTest::newRow("register, blanks") << 0 << QStringLiteral("   ") << folder;
    QTest::newRow("add, blanks") << 1 << QStringLiteral(" \t") << menu;
    QTest::newRow("remove, empty") << 2 << QString() << menu;
    QTest::newRow("is on menu, blanks") << 3 << QStringLiteral(" ") << menu;
}

void TestShellRegistration::blankNamesFailWithTheirAssertion()
{
    QFETCH(int, operation);
    QFETCH(QString, name);
    QFETCH(QString, message);
    try {
        switch (operation) {
        case 0:
            TrWindows::RegisterWithWindowsExplorer(name, QStringLiteral("C"), QString());
            break;
        case 1:
            TrWindows::AddToContextMenu(name, QStringLiteral("C"), QString(), QString());
            break;
        case 2:
            TrWindows::RemoveFromContextMenu(name);
            break;
        default:
            TrWindows::IsOnContextMenu(name);
            break;
        }
        QFAIL("no assertion raised");
    } catch (const ErAssertionFailed &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
    QVERIFY(storeBytes().isEmpty()); // nothing was written
}

void TestShellRegistration::relaunchHandsArgumentsToTheElevator_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<bool>("includeCurrent");
    QTest::addColumn<QStringList>("expected"); // after the executable
    QTest::addColumn<bool>("close");
    const QStringList current = QCoreApplication::arguments().mid(1);
    QTest::newRow("parameters only") << "--register" << false << QStringList{"--register"} << false;
    QTest::newRow("no parameters") << "" << false << QStringList{} << false;
    QTest::newRow("quoted argument stays whole")
        << "--folder \"/home/a b/x\" -v" << false << QStringList{"--folder", "/home/a b/x", "-v"} << false;
    QTest::newRow("shell characters are plain text")
        << "; touch /tmp/owned $(id)" << false << QStringList{";", "touch", "/tmp/owned", "$(id)"} << false;
    QTest::newRow("current arguments first, then quit")
        << "--elevated" << true << current + QStringList{"--elevated"} << true;
}

void TestShellRegistration::relaunchHandsArgumentsToTheElevator()
{
    QFETCH(QString, params);
    QFETCH(bool, includeCurrent);
    QFETCH(QStringList, expected);
    QFETCH(bool, close);

    // A stand-in for pkexec first on PATH records its arguments, one a line.
    const QString bin = m_root->filePath(QStringLiteral("bin"));
    const QString record = m_root->filePath(QStringLiteral("record.txt"));
    QVERIFY(QDir().mkpath(bin));
    QFile script(bin + QStringLiteral("/pkexec"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" \""
                 + record.toUtf8() + "\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", bin.toUtf8() + ':' + m_path);

    TrWindows::RelaunchAppAsAdmin(params, includeCurrent, close);
    QCOMPARE(runMainLoop(close ? 20000 : 50), close ? 0 : 7);

    const QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(record) && !deadline.hasExpired())
        QThread::msleep(10);
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QStringList arguments = QString::fromUtf8(recorded.readAll()).split(QLatin1Char('\n'));
    arguments.removeLast(); // after the last line end
    QCOMPARE(arguments, QStringList{running()} + expected);
}

void TestShellRegistration::relaunchWithoutElevatorRaisesAndKeepsRunning()
{
    qputenv("PATH", m_root->filePath(QStringLiteral("empty-bin")).toUtf8());
    QVERIFY_THROWS_EXCEPTION(std::system_error, TrWindows::RelaunchAppAsAdmin(QString(), false, true));

    QCOMPARE(runMainLoop(50), 7); // no quit was asked for
}

void TestShellRegistration::urlLinkFile()
{
    const QString file = m_root->filePath(QStringLiteral("Legimus.url"));
    TrWindows::CreateURLLinkFile(file, QStringLiteral("https://www.legimus.se/?q=a&b"));
    TrWindows::CreateURLLinkFile(file, QStringLiteral("https://example.org/"));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), QByteArray("[InternetShortcut]\r\nURL=https://example.org/\r\n"));
    QVERIFY_THROWS_EXCEPTION(ErException,
                             TrWindows::CreateURLLinkFile(file, QStringLiteral("https://x\nIconFile=/evil")));
}

void TestShellRegistration::recycleBin()
{
    const QString file = m_root->filePath(QStringLiteral("bok.zip"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.close();
    TrWindows::DeleteToRecycleBin(file);
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(QFileInfo::exists(m_root->filePath(QStringLiteral("data/Trash/files/bok.zip"))));

    try {
        TrWindows::DeleteToRecycleBin(file);
        QFAIL("no error for a missing file");
    } catch (const ErException &error) {
        QCOMPARE(error.Message(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
}

QTEST_GUILESS_MAIN(TestShellRegistration)
#include "tst_ShellRegistration.moc"
