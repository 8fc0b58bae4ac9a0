// The process table from /proc: names and paths of real processes started by
// the test, processes that ended, processes of another user, and ids that
// name no single process.
#include "ChildRole.h"
#include "OtherUser.h"
#include "Processes.h"
#include "ZombieProcess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

// Checks the process table against processes that the test starts itself: copies of a program
// under chosen names, waiting children, a zombie and a process of another user. A test starts one,
// takes its id, looks it up in a fresh snapshot through findEntry() and compares that with the
// queries by id. This constant is initialised before main(), which gives a copy started as a child
// the chance to play its role instead of running the tests. A waiting child ends when its write
// channel is closed.
static const bool childRoles = testsupport::RunChildRoleIfAsked({});

namespace {

// Takes a new snapshot on every call, so the answer holds for that moment only. The entry is
// returned as a copy because the snapshot is gone afterwards; nullopt means that the id was not
// listed.
std::optional<platform::ProcessEntry> findEntry(std::uint32_t AId)
{
    for (const platform::ProcessEntry &entry : platform::ProcessSnapshot())
        if (entry.id == AId)
            return entry;
    return std::nullopt;
}

} // namespace

class TestProcesses : public QObject
{
    Q_OBJECT

private slots:
    void snapshotNamesAndPathsOfAChild_data();
    void snapshotNamesAndPathsOfAChild();
    void deletedExecutableKeepsItsName();
    void zombieIsListedWithoutPathAndNotAlive();
    void snapshotIsSortedAndHoldsTheCallingProcess();
    void aliveForRunningProcessOnly_data();
    void aliveForRunningProcessOnly();
    void endedAndReapedProcessIsNotAlive();
    void ownerIsTheCurrentUser_data();
    void ownerIsTheCurrentUser();
    void currentExecutableIsThisTest();
    void startTimeOrdersProcesses_data();
    void startTimeOrdersProcesses();
};

void TestProcesses::snapshotNamesAndPathsOfAChild_data()
{
    QTest::addColumn<QString>("fileName");
    // Names longer than the kernel's 15-character command name must stay whole.
    QTest::newRow("short") << QStringLiteral("tpx");
    // 29 characters: cut to 15 it would read "Tellmo-Process-". The mixed case must survive as
    // well.
    QTest::newRow("long mixed case") << QStringLiteral("Tellmo-Process-Probe-Name.Exe");
    // 17 characters, so a cut name would end in "blan".
    QTest::newRow("blank inside") << QStringLiteral("probe with blanks");
}

void TestProcesses::snapshotNamesAndPathsOfAChild()
{
    QFETCH(QString, fileName);
    const auto copy = testsupport::StartCopy(fileName);
    QVERIFY(copy.process);
    const std::uint32_t id = copy.Id();

    const auto entry = findEntry(id);
    QVERIFY(entry.has_value());
    QCOMPARE(QString::fromStdString(entry->name), fileName);
    // The entry holds the bare file name, while this query by id must give the whole path.
    QCOMPARE(QString::fromStdString(platform::ProcessExecutablePath(id).string()), copy.path);
    QVERIFY(platform::IsProcessAlive(id));
}

void TestProcesses::deletedExecutableKeepsItsName()
{
    // A program replaced on disk while it runs (an upgrade) still runs under
    // its name; the kernel marks its image " (deleted)".
    const auto copy = testsupport::StartCopy(QStringLiteral("upgraded-program"));
    QVERIFY(copy.process);
    // Linux lets the file of a running program be removed; the process goes on with its image.
    QVERIFY(QFile::remove(copy.path));
    const std::uint32_t id = copy.Id();

    const auto entry = findEntry(id);
    QVERIFY(entry.has_value());
    QCOMPARE(QString::fromStdString(entry->name), QStringLiteral("upgraded-program"));
    // The path must come without the kernel's mark and still name the place where the file stood,
    // though nothing is there now.
    QCOMPARE(QString::fromStdString(platform::ProcessExecutablePath(id).string()), copy.path);
}

void TestProcesses::zombieIsListedWithoutPathAndNotAlive()
{
    // The zombie has ended, but this test, its parent, has not waited for it yet, so the kernel
    // keeps its entry in the table.
    const pid_t zombie = testsupport::StartZombie();
    QVERIFY(zombie > 0);
    const auto id = static_cast<std::uint32_t>(zombie);

    // The three answers are collected before waitpid() removes the zombie and checked only
    // afterwards, so that a failing check cannot leave it behind.
    const auto entry = findEntry(id);
    const bool alive = platform::IsProcessAlive(id);
    const std::filesystem::path path = platform::ProcessExecutablePath(id);
    ::waitpid(zombie, nullptr, 0);

    QVERIFY(entry.has_value());
    QVERIFY(!entry->name.empty());
    // A zombie has no executable left to point to, so its name must come from another source than
    // the path.
    QVERIFY(path.empty());
    QVERIFY(!alive);
}

void TestProcesses::snapshotIsSortedAndHoldsTheCallingProcess()
{
    const auto snapshot = platform::ProcessSnapshot();
    QVERIFY(
        std::is_sorted(snapshot.begin(), snapshot.end(), [](const auto &AA, const auto &AB) { return AA.id < AB.id; }));
    // This takes in any listed kernel threads, which have no executable, and processes of other
    // users, whose executable may not be readable.
    QVERIFY(std::none_of(snapshot.begin(), snapshot.end(), [](const auto &AE) { return AE.name.empty(); }));
    const auto self = findEntry(platform::CurrentProcessId());
    QVERIFY(self.has_value());
    QCOMPARE(QString::fromStdString(self->name), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void TestProcesses::aliveForRunningProcessOnly_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<bool>("alive");
    // 0 and ids that become negative process ids address whole groups of
    // processes in kill(); they must not count as a live process.
    QTest::newRow("calling process") << quint32(::getpid()) << true;
    QTest::newRow("zero") << quint32(0) << false;
    // As a signed id this is -1, which kill() takes for every process the caller may signal, so a
    // bare kill(id, 0) would report success.
    QTest::newRow("all ones") << quint32(0xFFFFFFFFu) << false;
    // Becomes -2147483648, the lowest signed 32-bit value.
    QTest::newRow("sign bit") << quint32(0x80000000u) << false;
}

void TestProcesses::aliveForRunningProcessOnly()
{
    QFETCH(quint32, id);
    QFETCH(bool, alive);
    QCOMPARE(platform::IsProcessAlive(id), alive);
}

void TestProcesses::endedAndReapedProcessIsNotAlive()
{
    auto child = testsupport::StartChildRole("wait");
    QVERIFY(child);
    const auto id = static_cast<std::uint32_t>(child->processId());
    QVERIFY(platform::IsProcessAlive(id));
    child->closeWriteChannel();
    // QProcess also reaps the child here, which sets this case apart from the zombie above: no
    // entry remains.
    QVERIFY(child->waitForFinished(10000));
    QVERIFY(!platform::IsProcessAlive(id));
    QVERIFY(platform::ProcessExecutablePath(id).empty());
}

void TestProcesses::ownerIsTheCurrentUser_data()
{
    QTest::addColumn<QString>("process"); // "self", "child", "other user", "ended", "zero"
    QTest::addColumn<bool>("own");
    QTest::newRow("calling process") << "self" << true;
    QTest::newRow("a child") << "child" << true;
    QTest::newRow("another user's process") << "other user" << false;
    QTest::newRow("ended and reaped") << "ended" << false;
    QTest::newRow("zero") << "zero" << false;
}

void TestProcesses::ownerIsTheCurrentUser()
{
    QFETCH(QString, process);
    QFETCH(bool, own);

    // Declared before the child and so destroyed after it: the folder with the copied program
    // outlasts the process object.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    std::unique_ptr<QProcess> child;
    // Stays 0 for the "zero" row, which none of the branches below handles.
    std::uint32_t id = 0;
    if (process == QStringLiteral("self")) {
        id = platform::CurrentProcessId();
    } else if (process == QStringLiteral("child") || process == QStringLiteral("ended")) {
        child = testsupport::StartChildRole("wait");
        QVERIFY(child);
        id = static_cast<std::uint32_t>(child->processId());
        if (process == QStringLiteral("ended")) {
            child->closeWriteChannel();
            QVERIFY(child->waitForFinished(10000));
        }
    } else if (process == QStringLiteral("other user")) {
        const QString sleeper = testsupport::CopyProgramForEverybody(QStringLiteral("/bin/sleep"), folder.path(),
                                                                     QStringLiteral("other-sleeper"));
        QVERIFY(!sleeper.isEmpty());
        QString whyNot;
        child = testsupport::StartAsOtherUser(sleeper, {QStringLiteral("60")}, whyNot);
        // Starting a process as somebody else needs rights that the test may not have, so this
        // skips with the reason instead of failing.
        if (!child)
            QSKIP(qPrintable(whyNot));
        id = static_cast<std::uint32_t>(child->processId());
        // Listed and alive all the same: only its owner differs.
        QVERIFY(findEntry(id).has_value());
        QVERIFY(platform::IsProcessAlive(id));
    }

    QCOMPARE(platform::IsProcessOfCurrentUser(id), own);
    // The "self" and "zero" rows have no child and the "ended" one has stopped already. A child
    // still running is killed, so that the sleeper does not stay for its 60 seconds.
    if (child && child->state() != QProcess::NotRunning) {
        child->kill();
        child->waitForFinished(10000);
    }
}

void TestProcesses::currentExecutableIsThisTest()
{
    QCOMPARE(QString::fromStdString(platform::CurrentProcessExecutable().string()),
             QCoreApplication::applicationFilePath());
}

void TestProcesses::startTimeOrdersProcesses_data()
{
    QTest::addColumn<QString>("fileName");
    // The command name sits between the id and the start time in the kernel's
    // record; blanks and parentheses in it must not shift the fields.
    QTest::newRow("plain") << QStringLiteral("starter");
    // The record then holds "(a) b (c ) 9 9)", so only the last closing parenthesis ends the name.
    // Splitting at the first one, or at blanks, would take parts of the name for fields.
    QTest::newRow("blanks and parentheses") << QStringLiteral("a) b (c ) 9 9");
}

void TestProcesses::startTimeOrdersProcesses()
{
    QFETCH(QString, fileName);
    const auto self = platform::ProcessStartTime(platform::CurrentProcessId());
    QVERIFY(self.has_value());

    const auto copy = testsupport::StartCopy(fileName);
    QVERIFY(copy.process);
    const std::uint32_t id = copy.Id();
    const auto started = platform::ProcessStartTime(id);
    QVERIFY(started.has_value());
    // Equality is allowed because start times are counted in clock ticks, and two processes
    // started close together can share one.
    QVERIFY(*started >= *self);
    // The parent of the test (ctest or a shell) started before it.
    const auto parent = platform::ProcessStartTime(static_cast<std::uint32_t>(::getppid()));
    QVERIFY(parent.has_value());
    QVERIFY(*parent <= *self);

    copy.process->closeWriteChannel();
    QVERIFY(copy.process->waitForFinished(10000));
    // Once reaped, the id must give no start time rather than a zero or an old value.
    QVERIFY(!platform::ProcessStartTime(id).has_value());
    QVERIFY(!platform::ProcessStartTime(0).has_value());
}

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_Processes.moc"
