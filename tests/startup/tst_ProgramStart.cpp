// The program itself, started twice with python3-dbusmock's notification
// daemon on a private session bus: the first copy starts, notifies, registers
// itself to start at log-in and writes its log; the second copy says so and
// ends, leaving the first one running. A damaged buckets database is set
// aside at start and the user is told once; so is a missing standard download
// folder, made at the first start of a new account.
#include "Autostart.h"
#include "LocalDB.h"
#include "MockNotifications.h"
#include "PrivateBus.h"
#include "ProgramCopy.h"
#include "Settings.h"
#include "rLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kStarted = QStringLiteral(
    "Tellmo Vuzoruzize har startats på din dator och kommer att visas automatiskt då nedladdade talböcker för "
    "minneskort finns i nedladdningsmappen");
const QString kAlreadyRunning = QStringLiteral(
    "Tellmo Vuzoruzize körs redan och kommer visas automatiskt när det finns nedladdade böcker i "
    "nedladdningsmappen");

QString logFile()
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Vantor AB/Tellmo Vuzoruzize/logs"));
}

QStringList logLines()
{
    QFile file(logFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

bool logHas(const QString &AText)
{
    return logLines().join(u'\n').contains(AText);
}

int countNotifies(const TMockNotifications &AMock, const QString &ABody)
{
    int count = 0;
    for (const TMockNotifications::Notify &n : AMock.notifyCalls())
        count += n.body == ABody ? 1 : 0;
    return count;
}

// Settings for a start with the download folder `ADownloads`, and no log
// file of an earlier start.
void prepareSettings(const QString &ADownloads, bool AStartWithWindows)
{
    TSettings settings;
    settings.LoadSettings();
    settings.setUseWindowsDownloadFolder(false);
    settings.setCustomDownloadFolder(ADownloads);
    settings.setStartWithWindows(AStartWithWindows);
    settings.SaveSettings();
    QFile::remove(logFile());
}

// A copy of the program in `AFolder` under a name of its own, so that no
// other copy on this machine counts as another instance; empty on failure.
QString copyOfTheProgram(const QTemporaryDir &AFolder)
{
    const testsupport::TProgramCopy copy = testsupport::CopyProgram(QStringLiteral(TELLMO_PROGRAM), AFolder.path());
    return copy.valid ? copy.program : QString();
}

// The environment of a copy of the program that talks to `ABus`.
QProcessEnvironment environmentOnBus(const TPrivateBus &ABus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), ABus.address());
    return environment;
}

// Starts `AProgram` without arguments, its error output going on to the test's.
void startProgram(QProcess &AProcess, const QString &AProgram, const QProcessEnvironment &AEnvironment)
{
    AProcess.setProcessEnvironment(AEnvironment);
    AProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    AProcess.start(AProgram, {});
}

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void firstCopyRunsSecondCopyEnds();
    void damagedBucketsDatabaseIsSetAsideAndToldOnce();
    void missingDownloadFolderIsMadeAndToldOnce();
    void versionWithoutADisplay();
};

// --version prints the version and ends at once, even where no window could
// open, and leaves no trace of a start.
void TestProgramStart::versionWithoutADisplay()
{
    QFile::remove(logFile());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TELLMO_PROGRAM), {QStringLiteral("--version")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput(), QByteArray("tellmo " TELLMO_VERSION_TEXT "\n"));
    QCOMPARE(program.readAllStandardError(), QByteArray());
    QVERIFY(!QFile::exists(logFile()));
}

void TestProgramStart::firstCopyRunsSecondCopyEnds()
{
    PRIVATEBUS_SKIP_IF_UNAVAILABLE();
    TMockNotifications mock;
    QVERIFY2(mock.isValid(), qPrintable(mock.errorString()));

    QTemporaryDir downloads;
    QTemporaryDir programs;
    QVERIFY(downloads.isValid() && programs.isValid());
    prepareSettings(downloads.path(), true);
    platform::RemoveAutostartEntry("Tellmo Vuzoruzize");
    const QString program = copyOfTheProgram(programs);
    QVERIFY(!program.isEmpty());
    const QProcessEnvironment environment = environmentOnBus(mock.bus());

    QProcess first;
    startProgram(first, program, environment);
    QVERIFY(first.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(countNotifies(mock, kStarted), 1, 60000);
    const auto started = mock.notifyCalls();
    QVERIFY(started.constFirst().actions.contains(QStringLiteral("RESTOREAPP")));

    // Start at log-in names the program as it was started.
    const auto command = platform::AutostartCommand("Tellmo Vuzoruzize");
    QVERIFY(command.has_value());
    QCOMPARE(QString::fromStdString(*command), QStringLiteral("\"%1\" ").arg(program));

    // The log file's first lines, once the file sink has written its batch.
    QTRY_VERIFY_WITH_TIMEOUT(logHas(kStarted), 20000);
    const QStringList lines = logLines();
    const QString separator = TrLogger::SeparatorText(QStringLiteral("Farlo starting up"), u'-');
    QVERIFY2(lines.at(0).contains(QStringLiteral(" INFO ")) && lines.at(0).endsWith(QStringLiteral("| ") + separator),
             qPrintable(lines.at(0)));

    QProcess second;
    startProgram(second, program, environment);
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(countNotifies(mock, kAlreadyRunning), 1);
    QVERIFY(logHas(QStringLiteral("Another instance is running, exiting")));
    // The first copy learns nothing of it and goes on.
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(countNotifies(mock, kStarted), 1);

    first.terminate();
    QVERIFY(first.waitForFinished(30000));
}

void TestProgramStart::damagedBucketsDatabaseIsSetAsideAndToldOnce()
{
    PRIVATEBUS_SKIP_IF_UNAVAILABLE();
    TMockNotifications mock;
    QVERIFY2(mock.isValid(), qPrintable(mock.errorString()));

    QTemporaryDir downloads;
    QTemporaryDir programs;
    QVERIFY(downloads.isValid() && programs.isValid());
    prepareSettings(downloads.path(), false);
    const QString database = QString::fromStdString(TLocalDB::DatabasePath().string());
    QVERIFY(QDir().mkpath(QFileInfo(database).path()));
    QDir databaseFolder(QFileInfo(database).path());
    for (const QString &earlier : databaseFolder.entryList({QStringLiteral("Vuzoruzize.sqlite*")}, QDir::Files))
        QVERIFY(databaseFolder.remove(earlier));
    const QByteArray damaged("Detta är ingen databas, bara text som hamnat i filen.\n");
    {
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
    }

    const QString program = copyOfTheProgram(programs);
    QVERIFY(!program.isEmpty());
    const QProcessEnvironment environment = environmentOnBus(mock.bus());
    const auto damageNotices = [&mock] {
        QList<TMockNotifications::Notify> found;
        for (const TMockNotifications::Notify &n : mock.notifyCalls()) {
            if (n.body.startsWith(QStringLiteral("Databasen med hinkar var skadad")))
                found << n;
        }
        return found;
    };

    for (int start = 1; start <= 2; ++start) {
        QProcess run;
        startProgram(run, program, environment);
        QVERIFY(run.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(countNotifies(mock, kStarted), start, 60000);
        if (start == 1) {
            QTRY_COMPARE_WITH_TIMEOUT(damageNotices().size(), 1, 20000);
            // Once the file sink has written its batch.
            QTRY_VERIFY_WITH_TIMEOUT(logHas(QStringLiteral("is damaged")), 20000);
        } else
            QTest::qWait(500);
        QCOMPARE(run.state(), QProcess::Running);
        run.terminate();
        QVERIFY(run.waitForFinished(30000));
    }

    // Told once; the damaged file is kept beside the new database.
    const QList<TMockNotifications::Notify> notices = damageNotices();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.constFirst().summary, QStringLiteral("Tellmo Vuzoruzize"));
    const QStringList kept = QDir(QFileInfo(database).path())
                                 .entryList({QStringLiteral("Vuzoruzize.sqlite.damaged-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    const QString keptPath = QFileInfo(database).dir().filePath(kept.constFirst());
    QVERIFY2(notices.constFirst().body.contains(keptPath), qPrintable(notices.constFirst().body));
    QFile keptFile(keptPath);
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), damaged);
    QFile fresh(database);
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    QVERIFY(fresh.read(16).startsWith("SQLite format 3"));
}

// A new account with no settings and no download folder: the first start
// makes the folder, says so once and runs; the next start finds it.
void TestProgramStart::missingDownloadFolderIsMadeAndToldOnce()
{
    PRIVATEBUS_SKIP_IF_UNAVAILABLE();
    TMockNotifications mock;
    QVERIFY2(mock.isValid(), qPrintable(mock.errorString()));

    QTemporaryDir home;
    QTemporaryDir programs;
    QVERIFY(home.isValid() && programs.isValid());
    QFile::remove(TSettings::DefaultFileName());
    QFile::remove(logFile());
    const QString downloads = home.filePath(QStringLiteral("Hämtade filer"));
    const QString program = copyOfTheProgram(programs);
    QVERIFY(!program.isEmpty());
    QProcessEnvironment environment = environmentOnBus(mock.bus());
    environment.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), downloads);
    const QString made = QStringLiteral("Nedladdningsmappen %1 fanns inte och har skapats.").arg(downloads);

    for (int start = 1; start <= 2; ++start) {
        QProcess run;
        startProgram(run, program, environment);
        QVERIFY(run.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(countNotifies(mock, kStarted), start, 60000);
        QVERIFY(QFileInfo(downloads).isDir());
        if (start == 1)
            QTRY_VERIFY_WITH_TIMEOUT(logHas(QStringLiteral("was missing and has been created")), 20000);
        QCOMPARE(run.state(), QProcess::Running);
        run.terminate();
        QVERIFY(run.waitForFinished(30000));
    }
    QCOMPARE(countNotifies(mock, made), 1);
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_ProgramStart.moc"
