// The process list and the running-copy questions of TrWindows, asked about
// real processes: copies of this test started from other folders under
// other letter cases, a process that ended, one that was never reaped.
#include "ChildRole.h"
#include "rExceptions.h"
#include "rProcess.h"
#include "rWindows.h"
#include "ZombieProcess.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

// The initialiser runs before main, so a copy that was asked for a role can answer without running
// the test cases. The 1 or 0 returned here is what alreadyRunningOnlyForTheLaterCopy compares with
// the exit code.
static const bool childRoles = testsupport::RunChildRoleIfAsked({
    {"already-running", [](const QByteArray &) { return TrWindows::IsAppAlreadyRunning() ? 1 : 0; }},
});

namespace {

QString ownName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

class TestProcesses : public QObject
{
    Q_OBJECT

private slots:
    void singleCopyIsNotLoaded_data();
    void singleCopyIsNotLoaded();
    void secondCopyIsLoaded_data();
    void secondCopyIsLoaded();
    void listHoldsOthersButNotTheCaller();
    void byNameWithSharedAndAbsentNames();
    void unreadablePathIsListedEmpty();
    void processRunningUntilItEnds();
    void duplicateIdIsRefused();
    void alreadyRunningOnlyForTheLaterCopy_data();
    void alreadyRunningOnlyForTheLaterCopy();
};

void TestProcesses::singleCopyIsNotLoaded_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("own file name") << ownName();
    QTest::newRow("own name in upper case") << ownName().toUpper();
    QTest::newRow("name nobody has") << QStringLiteral("no-such-program-4711.exe");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("  ");
}

void TestProcesses::singleCopyIsNotLoaded()
{
    QFETCH(QString, name);
    QVERIFY(!TrWindows::IsProcessLoaded(name));
    QCOMPARE(TrWindows::GetProcessId(name), quint32(0));
}

void TestProcesses::secondCopyIsLoaded_data()
{
    QTest::addColumn<QString>("copyName");
    QTest::newRow("same name, other folder") << ownName();
    QTest::newRow("upper case") << ownName().toUpper();
    QTest::newRow("first letter in upper case") << ownName().left(1).toUpper() + ownName().mid(1);
}

void TestProcesses::secondCopyIsLoaded()
{
    QFETCH(QString, copyName);
    const auto copy = testsupport::StartCopy(copyName);
    QVERIFY(copy.process);
    QVERIFY(TrWindows::IsProcessLoaded(ownName()));
    QCOMPARE(TrWindows::GetProcessId(ownName()), copy.Id());

    copy.process->closeWriteChannel();
    QVERIFY(copy.process->waitForFinished(10000));
    QVERIFY(!TrWindows::IsProcessLoaded(ownName()));
}

void TestProcesses::listHoldsOthersButNotTheCaller()
{
    const auto copy = testsupport::StartCopy(QStringLiteral("Probe-Copy.bin"));
    QVERIFY(copy.process);

    std::unique_ptr<TProcessList> list;
    QVERIFY(TrWindows::TryProcessList(list));
    QVERIFY(list);
    QVERIFY(!list->IfExists(quint32(::getpid())));
    QVERIFY(list->IfExists(copy.Id()));
    QVERIFY(!list->IfExists(quint32(0)));

    const TProcess *process = list->Item(copy.Id());
    QVERIFY(process);
    QCOMPARE(process->Name(), QStringLiteral("Probe-Copy.bin"));
    QCOMPARE(process->FileName(), copy.path);
    QCOMPARE(process->ProcessId(), copy.Id());
    QVERIFY(!process->IsCurrentProcess());
    QVERIFY(TProcess(ownName(), quint32(::getpid())).IsCurrentProcess());
    for (const TProcess *listed : list->Values())
        QVERIFY(!listed->Name().isEmpty());
    QCOMPARE(list->Keys().size(), list->Count());
}

void TestProcesses::byNameWithSharedAndAbsentNames()
{
    const auto first = testsupport::StartCopy(QStringLiteral("twin-probe"));
    const auto second = testsupport::StartCopy(QStringLiteral("TWIN-PROBE"));
    QVERIFY(first.process && second.process);

    std::unique_ptr<TProcessList> list;
    TrWindows::TryProcessList(list);
    const TProcess *found = list->ByName(QStringLiteral("Twin-Probe"));
    QVERIFY(found);
    QVERIFY(found->ProcessId() == first.Id() || found->ProcessId() == second.Id());
    QVERIFY(list->IfExists(QStringLiteral("twin-PROBE")));
    QCOMPARE(list->ByName(QStringLiteral("twin-probe-absent")), nullptr);
    QCOMPARE(list->ByName(QString()), nullptr);

    // Removing an entry leaves the other copy findable.
    QVERIFY(list->Remove(found->ProcessId()));
    QVERIFY(list->IfExists(QStringLiteral("twin-probe")));
    QVERIFY(!list->Remove(quint32(0)));
}

void TestProcesses::unreadablePathIsListedEmpty()
{
    // A process that has ended but was not reaped has no executable image
    // left to read; it is still in the system's table.
    const pid_t zombie = testsupport::StartZombie();
    std::unique_ptr<TProcessList> list;
    TrWindows::TryProcessList(list);
    const bool running = TrWindows::IsProcessRunning(quint32(zombie));
    ::waitpid(zombie, nullptr, 0);

    const TProcess *process = list->Item(quint32(zombie));
    QVERIFY(process);
    QVERIFY(!process->Name().isEmpty());
    QVERIFY(process->FileName().isEmpty());
    QVERIFY(!running);
}

void TestProcesses::processRunningUntilItEnds()
{
    QVERIFY(TrWindows::IsProcessRunning(quint32(::getpid())));
    const auto copy = testsupport::StartCopy(QStringLiteral("short-lived"));
    QVERIFY(copy.process);
    const quint32 id = copy.Id();
    QVERIFY(TrWindows::IsProcessRunning(id));
    copy.process->closeWriteChannel();
    QVERIFY(copy.process->waitForFinished(10000));
    QVERIFY(!TrWindows::IsProcessRunning(id));
    QVERIFY(!TrWindows::IsProcessRunning(0));
}

void TestProcesses::duplicateIdIsRefused()
{
    TProcessList list;
    list.Add(7, std::make_unique<TProcess>(QStringLiteral("first"), 7));
    QVERIFY_THROWS_EXCEPTION(ErArgumentError, list.Add(7, std::make_unique<TProcess>(QStringLiteral("second"), 7)));
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Item(7)->Name(), QStringLiteral("first"));
    QCOMPARE(list.Item(8), nullptr);
}

void TestProcesses::alreadyRunningOnlyForTheLaterCopy_data()
{
    QTest::addColumn<QString>("copyName");
    QTest::addColumn<int>("answer"); // the copy's IsAppAlreadyRunning, as its exit code
    QTest::newRow("same file name") << ownName() << 1;
    QTest::newRow("other file name") << QStringLiteral("other-program") << 0;
}

void TestProcesses::alreadyRunningOnlyForTheLaterCopy()
{
    QFETCH(QString, copyName);
    QFETCH(int, answer);
    QVERIFY(!TrWindows::IsAppAlreadyRunning()); // this test runs first

    const auto copy = testsupport::StartCopy(copyName, "already-running");
    QVERIFY(copy.process);
    QVERIFY(copy.process->waitForFinished(30000));
    QCOMPARE(copy.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy.process->exitCode(), answer);
}

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_Processes.moc"
