// The start-up checks against a recording host: the second-copy refusal, the
// loop through the settings dialog while the download folder is missing, the
// system's standard download folder made when missing (and the question,
// with its reason, when it cannot be made), and
// the running-copy test with real copies of this program started beside it,
// ended copies, other users' copies and a lock file that cannot be made.
#include "ChildRole.h"
#include "KnownFolders.h"
#include "LogCapture.h"
#include "OtherUser.h"
#include "ScopedVariable.h"
#include "ShellTexts.h"
#include "SingleInstance.h"
#include "SplashForm.h"
#include "StartupChecks.h"
#include "rPaths.h"
#include "rWindows.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The roles run before main(); each first takes the running-copy lock, as
// every copy of the program does when it loads.
static const bool childRoles = testsupport::RunChildRoleIfAsked({
    // Holds the running-copy lock until the parent lets go.
    {"hold",
     [](const QByteArray &) {
         // The call takes the lock and returns true when another copy holds it. Exit code 3 then
         // makes the parent's check for 0 fail, so a holder without the lock cannot go unnoticed.
         if (TrWindows::IsAppAlreadyRunning())
             return 3;
         // Reported only once the lock is held, so a probe started afterwards is sure to meet it.
         testsupport::TellParentReady();
         testsupport::WaitForParent();
         return 0;
     }},
    // Answers at once: 1 when another copy runs; the log lines on standard
    // output.
    {"probe",
     [](const QByteArray &) {
         // Called for its effect of taking the lock; the answer comes from IsAnotherCopyRunning()
         // below.
         TrWindows::IsAppAlreadyRunning();
         const TLogCaptureProvider &log = GlobalLog();
         const int answer = TStartupChecks::IsAnotherCopyRunning() ? 1 : 0;
         // Read after the check, so the lines include what the lock and the check have logged.
         // processesThatAreNoCopies() searches them in the parent.
         const QByteArray lines = log.Lines().join(u'\n').toUtf8();
         std::fwrite(lines.constData(), 1, static_cast<std::size_t>(lines.size()), stdout);
         std::fflush(stdout);
         return answer;
     }},
    // Answers once the parent lets go.
    {"probe-later",
     [](const QByteArray &) {
         TrWindows::IsAppAlreadyRunning();
         // The lock has been asked for before this report, but the check waits for the parent.
         // That lets a test put a second copy between the two steps.
         testsupport::TellParentReady();
         testsupport::WaitForParent();
         return TStartupChecks::IsAnotherCopyRunning() ? 1 : 0;
     }},
});

namespace {

// The main window as the checks see it, recording what they do.
class TRecordingHost : public IStartupHost, public IQuestions, public INotifier
{
public:
    QString folder;
    // The system's standard download folder instead of `folder`.
    bool standard = false;
    // The answers to the questions, in order; No when none is left.
    std::deque<TQuestionAnswer> answers;
    // What the settings dialog does to the folder.
    std::function<void()> settingsDialog;

    // One list for the calls of the host and the questions, so a test can compare their order
    // across both interfaces.
    QStringList events;
    QStringList questions;
    QStringList notifications;
    // Filled by the wait function the tests pass to the checks, which notes the milliseconds
    // instead of sleeping.
    QList<int> waits;

    void doReadSettings() override { events << QStringLiteral("read"); }
    QString ActiveDownloadFolder() const override
    {
        // Asked anew at each call, so it follows the XDG_DOWNLOAD_DIR that standardFolder() sets.
        return standard ? FromFilePath(platform::DownloadsFolder()) : folder;
    }
    bool UsesStandardDownloadFolder() const override { return standard; }
    void doShowSettings() override
    {
        events << QStringLiteral("settings");
        if (settingsDialog)
            settingsDialog();
    }
    IQuestions &Questions() override { return *this; }
    INotifier &Notifier() override { return *this; }
    // Only recorded; the test process goes on and can examine the host afterwards.
    void Terminate() override { events << QStringLiteral("terminate"); }

    TQuestionAnswer Ask(const QString &AQuestion, TQuestionButtons AButtons) override
    {
        questions << AQuestion;
        events << QStringLiteral("ask");
        // A question with other buttons than Yes and No gets Cancel and uses up none of the
        // prepared answers.
        if (AButtons != TQuestionButtons::YesNo)
            return TQuestionAnswer::Cancel;
        // No is the answer that ends the folder loop. A check that asks more often than the row
        // foresees therefore stops with a wrong event list instead of looping for ever.
        if (answers.empty())
            return TQuestionAnswer::No;
        const TQuestionAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void doShowNotification(const QString &ATitle, const QString &ABody, const QString &AAlertAction) override
    {
        // Title, body and action are joined with bars, so an expected text that ends in a bar
        // stands for a notification without an action.
        notifications << ATitle + u'|' + ABody + u'|' + AAlertAction;
    }
};

int exitCodeOf(QProcess &AProcess)
{
    // A result of -1 stands for a process still running after 30 seconds; the roles in this
    // program return 0, 1 or 3.
    if (!AProcess.waitForFinished(30000))
        return -1;
    return AProcess.exitCode();
}

char processState(pid_t AId)
{
    std::ifstream stat("/proc/" + std::to_string(AId) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself contain blanks or a closing one, so
    // the last one in the text counts. In "12 (a) b) Z 1" the state is two characters after it: Z.
    // When the process is gone the text is empty and the result is a question mark.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// Runs AProgram and lets it end without reaping it: it stays in the process
// table as a zombie until reaped.
pid_t startZombie(const QString &AProgram)
{
    const QByteArray path = QFile::encodeName(AProgram);
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    pid_t child = -1;
    // posix_spawn() is used because QProcess would reap the child as soon as it ended. It returns
    // an error number, with 0 for success.
    if (::posix_spawn(&child, path.constData(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    const QDeadlineTimer deadline(10000);
    // Polls every 5 ms for at most 10 seconds. The id is returned even if time runs out, so the
    // caller has to check the state itself.
    while (processState(child) != 'Z' && !deadline.hasExpired())
        QThread::msleep(5);
    return child;
}

} // namespace

// The tests come in three groups. The first two functions replace the search for another copy and
// the wait by lambdas. The folder tests run the real check on temporary folders, with
// TRecordingHost playing the settings, the questions and the notifications. The last group starts
// copies of this very program in the roles at the top and reads the answer from their exit codes.
class TestStartupChecks : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyTellsTheUserAndEnds();
    void firstCopyGoesOn();
    void systemCheck_data();
    void systemCheck();
    void standardFolder_data();
    void standardFolder();
    void yesClosesTheSplashBeforeTheDialog();
    void runningCopies_data();
    void runningCopies();
    void copiesStartedTogetherLeaveOneRunning();
    void processesThatAreNoCopies_data();
    void processesThatAreNoCopies();

private:
    QTemporaryDir m_dir;
};

void TestStartupChecks::secondCopyTellsTheUserAndEnds()
{
    TLogCaptureScope capture;
    auto sink = capture.sink;
    Logger()->AddProvider(sink);
    TRecordingHost host;
    TStartupChecks checks(host);
    checks.setAnotherCopyProbe([] { return true; });
    // The program would pause here so that the user can read the message; the test notes the
    // length of the pause and goes on at once.
    checks.setWait([&](int AMilliseconds) { host.waits << AMilliseconds; });

    QVERIFY(checks.doIsAnotherInstanceRunning());
    QVERIFY(sink->Lines().join(u'\n').contains(QStringLiteral("Another instance is running, exiting")));
    QCOMPARE(host.notifications, QStringList{ShellTexts::AppTitle + u'|' + ShellTexts::AlreadyRunning() + u'|'});
    QCOMPARE(host.waits, QList<int>{5000});
    // The whole list is compared: a second copy ends without reading the settings or asking
    // anything.
    QCOMPARE(host.events, QStringList{"terminate"});
}

void TestStartupChecks::firstCopyGoesOn()
{
    TRecordingHost host;
    TStartupChecks checks(host);
    checks.setAnotherCopyProbe([] { return false; });
    checks.setWait([&](int AMilliseconds) { host.waits << AMilliseconds; });
    QVERIFY(!checks.doIsAnotherInstanceRunning());
    QVERIFY(host.notifications.isEmpty());
    QVERIFY(host.waits.isEmpty());
    QVERIFY(host.events.isEmpty());
}

void TestStartupChecks::systemCheck_data()
{
    QTest::addColumn<QString>("folder");         // "", "dir", "link", "file", "missing"
    QTest::addColumn<QList<int>>("answers");     // 1 Yes, 0 No
    QTest::addColumn<bool>("dialogFixesFolder"); // the settings dialog names the existing folder
    QTest::addColumn<int>("result");
    // The complete sequence of host calls. It is compared as a whole, so one read or question too
    // many fails the row.
    QTest::addColumn<QStringList>("events");

    const QList<int> none;
    QTest::newRow("folder exists") << "dir" << none << false << int(TSystemState::OK) << QStringList{"read"};
    QTest::newRow("link to a folder") << "link" << none << false << int(TSystemState::OK) << QStringList{"read"};
    QTest::newRow("missing, No ends") << "missing" << QList<int>{0} << false << int(TSystemState::Terminate)
                                      << QStringList{"read", "ask", "terminate"};
    QTest::newRow("a file is no folder") << "file" << QList<int>{0} << false << int(TSystemState::Terminate)
                                         << QStringList{"read", "ask", "terminate"};
    QTest::newRow("no folder named") << "" << QList<int>{0} << false << int(TSystemState::Terminate)
                                     << QStringList{"read", "ask", "terminate"};
    QTest::newRow("missing, Yes, fixed in the dialog") << "missing" << QList<int>{1} << true << int(TSystemState::OK)
                                                       << QStringList{"read", "ask", "settings", "read"};
    // Each Yes opens the dialog and is followed by a fresh read, since the dialog may have changed
    // the folder. The answers Yes, Yes, No thus give three reads, three questions and two dialogs
    // before the end.
    QTest::newRow("missing, Yes, left wrong, asked again, No")
        << "missing" << QList<int>{1, 1, 0} << false << int(TSystemState::Terminate)
        << QStringList{"read", "ask", "settings", "read", "ask", "settings", "read", "ask", "terminate"};
}

void TestStartupChecks::systemCheck()
{
    QFETCH(QString, folder);
    QFETCH(QList<int>, answers);
    QFETCH(bool, dialogFixesFolder);
    QFETCH(int, result);
    QFETCH(QStringList, events);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("Hämtade filer"));
    // Made for every row: the link needs a target, and the dialog needs an existing folder to
    // name.
    QVERIFY(QDir().mkpath(existing));
    TRecordingHost host;
    if (folder == QStringLiteral("dir")) {
        host.folder = existing;
    } else if (folder == QStringLiteral("link")) {
        host.folder = dir.filePath(QStringLiteral("länk"));
        QVERIFY(QFile::link(existing, host.folder));
    } else if (folder == QStringLiteral("file")) {
        host.folder = dir.filePath(QStringLiteral("bok.zip"));
        QFile file(host.folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (folder == QStringLiteral("missing")) {
        host.folder = dir.filePath(QStringLiteral("borta"));
    }
    for (const int answer : answers)
        host.answers.push_back(answer == 1 ? TQuestionAnswer::Yes : TQuestionAnswer::No);
    // Captures by reference, so the change reaches the host that the checks read again after the
    // dialog.
    if (dialogFixesFolder)
        host.settingsDialog = [&] { host.folder = existing; };

    TStartupChecks checks(host);
    QCOMPARE(int(checks.doIsSystemStateBad()), result);
    QCOMPARE(host.events, events);
    for (const QString &question : std::as_const(host.questions))
        QCOMPARE(question, ShellTexts::DownloadFolderMissing());
    // A folder the user named is never made: it may be on a drive that is
    // not there now.
    if (folder == QStringLiteral("missing"))
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("borta"))));
    QVERIFY(host.notifications.isEmpty());
}

void TestStartupChecks::standardFolder_data()
{
    QTest::addColumn<QString>("layout");     // what stands where $XDG_DOWNLOAD_DIR points
    QTest::addColumn<QList<int>>("answers"); // 1 Yes, 0 No
    QTest::addColumn<bool>("dialogChoosesOther");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("events");
    // When true, the folder must exist afterwards, one notification must name it and the log must
    // mention it. When false, there must be no notification.
    QTest::addColumn<bool>("made");      // made by the check, and the user told
    QTest::addColumn<QString>("reason"); // in the question; none when not asked

    const QList<int> none;
    const QString inTheWay = QStringLiteral("något som inte är en mapp står i vägen");
    QTest::newRow("exists") << "exists" << none << false << int(TSystemState::OK) << QStringList{"read"} << false
                            << QString();
    QTest::newRow("missing: made, no question")
        << "missing" << none << false << int(TSystemState::OK) << QStringList{"read"} << true << QString();
    QTest::newRow("missing with the folders above it: all made")
        << "missing deep" << none << false << int(TSystemState::OK) << QStringList{"read"} << true << QString();
    QTest::newRow("a file at its name, No ends") << "file" << QList<int>{0} << false << int(TSystemState::Terminate)
                                                 << QStringList{"read", "ask", "terminate"} << false << inTheWay;
    // Here the file stands where a parent folder should be, so the path cannot be made, although
    // nothing exists at the path itself.
    QTest::newRow("a file above it, No ends") << "file above" << QList<int>{0} << false << int(TSystemState::Terminate)
                                              << QStringList{"read", "ask", "terminate"} << false << inTheWay;
    // An existence test follows the link and finds nothing, yet the name is taken. The check has
    // to report something in the way rather than a plain missing folder.
    QTest::newRow("a link to nowhere at its name")
        << "dangling link" << QList<int>{0} << false << int(TSystemState::Terminate)
        << QStringList{"read", "ask", "terminate"} << false << inTheWay;
    QTest::newRow("cannot be made, Yes, another folder chosen: asked once")
        << "file above" << QList<int>{1} << true << int(TSystemState::OK)
        << QStringList{"read", "ask", "settings", "read"} << false << inTheWay;
}

void TestStartupChecks::standardFolder()
{
    QFETCH(QString, layout);
    QFETCH(QList<int>, answers);
    QFETCH(bool, dialogChoosesOther);
    QFETCH(int, result);
    QFETCH(QStringList, events);
    QFETCH(bool, made);
    QFETCH(QString, reason);

    TLogCaptureScope capture;
    auto sink = capture.sink;
    Logger()->AddProvider(sink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString other = dir.filePath(QStringLiteral("Egen mapp"));
    QVERIFY(QDir().mkpath(other));
    QString downloads = dir.filePath(QStringLiteral("Hämtade filer"));
    if (layout == QStringLiteral("exists")) {
        QVERIFY(QDir().mkpath(downloads));
    } else if (layout == QStringLiteral("missing deep")) {
        // Two folders above the last one are missing as well, so making just the last one would
        // fail.
        downloads = dir.filePath(QStringLiteral("hem/användare/Hämtade filer"));
    } else if (layout == QStringLiteral("file") || layout == QStringLiteral("file above")) {
        QFile file(downloads);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The variable now points below the file just made, while the file keeps its name.
        if (layout == QStringLiteral("file above"))
            downloads += QStringLiteral("/Downloads");
    } else if (layout == QStringLiteral("dangling link")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("ingenstans")), downloads));
    }
    // Set before the checks run and kept to the end of the test, because the host looks up the
    // standard folder at every request.
    const TScopedVariable downloadDir("XDG_DOWNLOAD_DIR", QFile::encodeName(downloads));

    TRecordingHost host;
    host.standard = true;
    for (const int answer : answers)
        host.answers.push_back(answer == 1 ? TQuestionAnswer::Yes : TQuestionAnswer::No);
    if (dialogChoosesOther)
        host.settingsDialog = [&] {
            // Leaving the standard folder matters as much as naming another one: the second round
            // then finds an existing folder and has nothing to create, so there is no second
            // question.
            host.standard = false;
            host.folder = other;
        };

    TStartupChecks checks(host);
    QCOMPARE(int(checks.doIsSystemStateBad()), result);
    QCOMPARE(host.events, events);
    if (reason.isEmpty())
        QCOMPARE(host.questions, QStringList());
    else
        QCOMPARE(host.questions, QStringList{ShellTexts::DownloadFolderNotCreated(downloads, reason)});
    const QString log = sink->Lines().join(u'\n');
    if (made) {
        QVERIFY(QFileInfo(downloads).isDir());
        QCOMPARE(host.notifications,
                 QStringList{ShellTexts::AppTitle + u'|' + ShellTexts::DownloadFolderCreated(downloads) + u'|'});
        QVERIFY2(log.contains(QStringLiteral("The download folder %1 was missing and has been created").arg(downloads)),
                 qPrintable(log));
    } else {
        QCOMPARE(host.notifications, QStringList());
    }
    // Creating the folder through the link would have made its target, so the target must still be
    // missing.
    if (layout == QStringLiteral("dangling link"))
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("ingenstans"))));
    if (!reason.isEmpty())
        QVERIFY2(log.contains(QStringLiteral("Could not create the download folder")), qPrintable(log));
}

void TestStartupChecks::yesClosesTheSplashBeforeTheDialog()
{
    QPointer<TSplashForm> splash = new TSplashForm;
    TRecordingHost host;
    host.folder = QStringLiteral("/nonexistent/tellmo-downloads");
    host.answers = {TQuestionAnswer::Yes};
    bool splashGoneAtDialog = false;
    // Notes the state at the moment the dialog opens. A look after the check could not tell
    // whether the splash went before the dialog or after it.
    host.settingsDialog = [&] { splashGoneAtDialog = SplashForm.isNull(); };
    TStartupChecks checks(host);
    // This is a single round: Recheck asks for another one, and the loop over the rounds is in
    // doIsSystemStateBad().
    QCOMPARE(checks.doVerifySystem(), TSystemState::Recheck);
    QVERIFY(splashGoneAtDialog);
    // The global pointer is empty by the time of the dialog, but the window object itself may be
    // deleted a little later, hence the waiting check.
    QTRY_VERIFY(splash.isNull());
}

void TestStartupChecks::runningCopies_data()
{
    QTest::addColumn<QString>("otherName"); // empty for no other process
    QTest::addColumn<QString>("otherRole");
    QTest::addColumn<int>("probeSays");

    QTest::newRow("alone") << QString() << QString() << 0;
    QTest::newRow("a copy holding the lock") << "tellmo-copy"
                                             << "hold" << 1;
    // Another program of the same name, in another case: it holds another
    // lock, but it started earlier and counts as a copy.
    QTest::newRow("same name in another case, earlier") << "TELLMO-COPY"
                                                        << "wait" << 1;
    // This process holds a lock too, but the lock goes with the program's name, so it does not
    // concern the probe.
    QTest::newRow("another name") << "tellmo-other"
                                  << "hold" << 0;
}

void TestStartupChecks::runningCopies()
{
    QFETCH(QString, otherName);
    QFETCH(QString, otherRole);
    QFETCH(int, probeSays);

    // Two folders let both copies carry the same file name. They count as copies by name, whatever
    // folder they run from.
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    std::unique_ptr<QProcess> other;
    if (!otherName.isEmpty()) {
        const QString copy = testsupport::CopyOwnExecutable(first.path(), otherName);
        QVERIFY(!copy.isEmpty());
        // Started before the probe, which gives it the lock or at least the earlier start time.
        other = testsupport::StartChildRole(otherRole.toUtf8(), {}, copy);
        QVERIFY(other);
    }
    const QString probe = testsupport::CopyOwnExecutable(second.path(), QStringLiteral("tellmo-copy"));
    // The last argument is false because this role never calls TellParentReady(); it answers and
    // ends by itself.
    auto prober = testsupport::StartChildRole("probe", {}, probe, false);
    QVERIFY(prober);
    QCOMPARE(exitCodeOf(*prober), probeSays);
    if (other) {
        // Closing its input is how the parent lets the child go. An exit code of 0 also confirms
        // that a holder really had the lock, as it would have returned 3 otherwise.
        other->closeWriteChannel();
        QCOMPARE(exitCodeOf(*other), 0);
    }
}

void TestStartupChecks::copiesStartedTogetherLeaveOneRunning()
{
    // The first copy takes the lock and has not looked yet when the second
    // one starts; each sees the other in the process list.
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    const QString a = testsupport::CopyOwnExecutable(first.path(), QStringLiteral("tellmo-pair"));
    const QString b = testsupport::CopyOwnExecutable(second.path(), QStringLiteral("tellmo-pair"));
    // The order of these two starts decides the result: the copy started first takes the lock, the
    // other one finds it taken.
    auto earlier = testsupport::StartChildRole("probe-later", {}, a);
    QVERIFY(earlier);
    auto later = testsupport::StartChildRole("probe-later", {}, b);
    QVERIFY(later);
    earlier->closeWriteChannel();
    // The earlier copy must go on although the later one is running too. If both gave way to each
    // other, none would be left.
    QCOMPARE(exitCodeOf(*earlier), 0);
    later->closeWriteChannel();
    // The earlier copy has ended by now, yet the later one must still answer 1. It has to go by
    // what it found when it started, not by who is running when it looks.
    QCOMPARE(exitCodeOf(*later), 1);
}

void TestStartupChecks::processesThatAreNoCopies_data()
{
    QTest::addColumn<QString>("other");    // "", "zombie", "other user", "same user": a program of the probe's name
    // When true, no copy can take the lock and the check has to manage with the process list
    // alone. The last three rows show that the same rules then hold.
    QTest::addColumn<bool>("lockBlocked"); // a folder stands where the lock file belongs
    QTest::addColumn<int>("probeSays");

    QTest::newRow("an ended copy not reaped yet") << "zombie" << false << 0;
    QTest::newRow("another user's copy") << "other user" << false << 0;
    QTest::newRow("this user's program of the same name") << "same user" << false << 1;
    QTest::newRow("no lock file, alone") << "" << true << 0;
    QTest::newRow("no lock file, an earlier copy") << "same user" << true << 1;
    QTest::newRow("no lock file, another user's copy") << "other user" << true << 0;
}

// Starts a process of the probe's name in one of three forms, blocks the lock file if asked, and
// then runs the probe. The name has 13 characters, seven for "tellmo-" and six from the UUID,
// within the 15 that Linux keeps of a command name.
void TestStartupChecks::processesThatAreNoCopies()
{
    QFETCH(QString, other);
    QFETCH(bool, lockBlocked);
    QFETCH(int, probeSays);

    // A name of its own, so that nothing else on this machine counts; short
    // enough for the kernel's command name, which is all a zombie has.
    const QString name = QStringLiteral("tellmo-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(first.isValid() && second.isValid());
    std::unique_ptr<QProcess> sleeper;
    pid_t zombie = -1;
    if (other == QStringLiteral("zombie")) {
        const QString program = testsupport::CopyProgramForEverybody(QStringLiteral("/bin/true"), first.path(), name);
        QVERIFY(!program.isEmpty());
        zombie = startZombie(program);
        // startZombie() may return before the child has ended, or -1 when it could not start, so
        // the state is confirmed before the probe runs.
        QCOMPARE(processState(zombie), 'Z');
    } else if (!other.isEmpty()) {
        const QString program = testsupport::CopyProgramForEverybody(QStringLiteral("/bin/sleep"), first.path(), name);
        QVERIFY(!program.isEmpty());
        if (other == QStringLiteral("other user")) {
            QString whyNot;
            // Running as another user is not possible everywhere. The function then returns no
            // process and gives the reason, and the row is skipped instead of failed.
            sleeper = testsupport::StartAsOtherUser(program, {QStringLiteral("60")}, whyNot);
            if (!sleeper)
                QSKIP(qPrintable(whyNot));
        } else {
            sleeper = std::make_unique<QProcess>();
            // The 60 seconds only have to outlast the probe; the process is killed below.
            sleeper->start(program, {QStringLiteral("60")});
            QVERIFY(sleeper->waitForStarted());
        }
        // Start times count in clock ticks (10 ms): in the same tick as the
        // probe, the program would not have started earlier, and a later
        // start counts only without the lock. A few ticks on, it has.
        QThread::msleep(50);
    }
    const std::filesystem::path lockFile = platform::NamedLock::LockFile(name.toStdString());
    // A folder at that path keeps the lock file from being opened or made, whatever rights the
    // user has.
    if (lockBlocked)
        QVERIFY(std::filesystem::create_directory(lockFile));

    const QString probe = testsupport::CopyOwnExecutable(second.path(), name);
    auto prober = testsupport::StartChildRole("probe", {}, probe, false);
    QVERIFY(prober);
    // The answer and the log are collected first and compared at the very end. A failed QCOMPARE
    // leaves the function at once and would skip the clean-up in between.
    const int said = exitCodeOf(*prober);
    const QString log = QString::fromUtf8(prober->readAllStandardOutput());

    // Reaped only now, because the zombie has to stay in the process table while the probe looks
    // at it.
    if (zombie > 0)
        ::waitpid(zombie, nullptr, 0);
    if (sleeper) {
        sleeper->kill();
        sleeper->waitForFinished();
    }
    if (lockBlocked)
        std::filesystem::remove(lockFile);
    QCOMPARE(said, probeSays);
    // Checked in both directions: the message must appear when the lock file is blocked and must
    // be absent otherwise.
    QCOMPARE(log.contains(QStringLiteral("Could not take the running-copy lock")), lockBlocked);
    if (lockBlocked)
        QVERIFY2(log.contains(QString::fromStdString(lockFile.string())), qPrintable(log));
}

// QTEST_MAIN creates a QApplication, which the splash window needs as a widget.
QTEST_MAIN(TestStartupChecks)
#include "tst_StartupChecks.moc"
