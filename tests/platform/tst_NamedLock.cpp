// The named lock behind the running-copy test: held by this process, by a
// child, by a child that was killed, a lock file that cannot be made, and
// names that look like paths.
#include "ChildRole.h"
#include "SingleInstance.h"

#include <QProcess>
#include <QUuid>
#include <QtTest>

// Initialised at program start, ahead of the tests, so that a copy of this program started for a
// role takes up that role. The roles give the tests a second process that holds a lock or looks at
// one.
static const bool childRoles = testsupport::RunChildRoleIfAsked({
    {"hold-lock",
     [](const QByteArray &AName) {
         // The lock lives until the lambda returns. It is taken before the parent is told, so a
         // ready child is a child that holds it; 3 means someone else had it already.
         platform::NamedLock lock(AName.toStdString());
         if (lock.AlreadyExisted())
             return 3;
         testsupport::TellParentReady();
         testsupport::WaitForParent();
         return 0;
     }},
    {"probe-lock",
     [](const QByteArray &AName) {
         // The exit code is the answer: 1 for another holder, 0 for none. A lock gained by the
         // probe itself goes away on return.
         const platform::NamedLock lock(AName.toStdString());
         return lock.AlreadyExisted() ? 1 : 0;
     }},
});

namespace {

// A random part keeps lock names apart between tests and between runs, as lock files lie in a
// folder shared by the user's programs.
std::string uniqueName(const char *AStem)
{
    return std::string(AStem) + "-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Gives -1 if the child did not start or end in time, which matches neither 0 nor 1 and so fails
// whichever answer the caller expects.
int probeInChild(const std::string &AName)
{
    auto child = testsupport::StartChildRole("probe-lock", QByteArray::fromStdString(AName), {}, false);
    if (!child || !child->waitForFinished(30000))
        return -1;
    return child->exitCode();
}

} // namespace

// Takes locks under fresh names and checks what a second taker sees, in the same process or in a
// child started through the roles above. Three results are told apart: held, already held by
// another, and not obtainable, where Problem() gives the reason and no holder is reported.
class TestNamedLock : public QObject
{
    Q_OBJECT

private slots:
    void secondHolderInOneProcessSeesTheFirst();
    void childSeesTheParentsLockUntilReleased();
    void killedHolderDoesNotBlock();
    void startedChildDoesNotInheritTheLock();
    void lockFileThatCannotBeMadeNamesNoHolder_data();
    void lockFileThatCannotBeMadeNamesNoHolder();
    void namesStayInsideTheRuntimeFolder_data();
    void namesStayInsideTheRuntimeFolder();
};

void TestNamedLock::secondHolderInOneProcessSeesTheFirst()
{
    const std::string name = uniqueName("same-process");
    // On the heap so that it can be released at a chosen point while the second lock object still
    // exists.
    auto first = std::make_unique<platform::NamedLock>(name);
    QVERIFY(first->Held());
    QVERIFY(!first->AlreadyExisted());
    QVERIFY(first->Problem().empty());

    // The refusal must work inside one process too, which a lock counted per process, such as a
    // POSIX record lock, would not give.
    const platform::NamedLock second(name);
    QVERIFY(!second.Held());
    QVERIFY(second.AlreadyExisted());
    // Coming second is an ordinary result, not a problem to report.
    QVERIFY(second.Problem().empty());

    first.reset();
    // The refused second object is still alive here, so it must not be holding anything itself.
    const platform::NamedLock third(name);
    QVERIFY(third.Held());
    QVERIFY(!third.AlreadyExisted());
}

void TestNamedLock::childSeesTheParentsLockUntilReleased()
{
    const std::string name = uniqueName("parent");
    platform::NamedLock lock(name);
    QVERIFY(lock.Held());
    QCOMPARE(probeInChild(name), 1);
    // Released explicitly while the object lives on; the probe's answer changes from 1 to 0.
    lock.Release();
    QCOMPARE(probeInChild(name), 0);
}

void TestNamedLock::killedHolderDoesNotBlock()
{
    const std::string name = uniqueName("killed");
    auto holder = testsupport::StartChildRole("hold-lock", QByteArray::fromStdString(name));
    QVERIFY(holder);
    // A temporary, gone at the end of the statement, so it cannot get in the way of the lock taken
    // below.
    QVERIFY(platform::NamedLock(name).AlreadyExisted());

    holder->kill(); // SIGKILL: no chance to clean up
    // Waiting matters: the system lets go of the child's lock as the process ends, which may be
    // after kill() returns.
    QVERIFY(holder->waitForFinished(10000));
    QCOMPARE(holder->exitStatus(), QProcess::CrashExit);

    const platform::NamedLock next(name);
    QVERIFY(next.Held());
    QVERIFY(!next.AlreadyExisted());
}

void TestNamedLock::startedChildDoesNotInheritTheLock()
{
    // The holder starts another program (for example itself elevated) and
    // ends; the other program must not keep the lock alive.
    const std::string name = uniqueName("inherit");
    // Taken before the child is started, as only a lock file already open at that moment could be
    // inherited.
    auto lock = std::make_unique<platform::NamedLock>(name);
    QVERIFY(lock->Held());
    auto bystander = testsupport::StartChildRole("wait");
    QVERIFY(bystander);
    lock.reset();

    const platform::NamedLock next(name);
    // Checked while the bystander is still running; once it had ended, an inherited lock would be
    // gone as well and the test would prove nothing.
    QVERIFY(!next.AlreadyExisted());
    bystander->closeWriteChannel();
    QVERIFY(bystander->waitForFinished(10000));
}

void TestNamedLock::lockFileThatCannotBeMadeNamesNoHolder_data()
{
    QTest::addColumn<QString>("obstacle"); // what stands where the lock file belongs
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("a link into a missing folder") << QStringLiteral("dangling link");
}

void TestNamedLock::lockFileThatCannotBeMadeNamesNoHolder()
{
    QFETCH(QString, obstacle);
    const std::string name = uniqueName("unmakeable");
    // The path is asked for first so that the obstacle stands there before any lock is tried.
    const std::filesystem::path file = platform::NamedLock::LockFile(name);
    if (obstacle == QStringLiteral("folder"))
        std::filesystem::create_directory(file);
    else
        std::filesystem::create_symlink("/nonexistent/tellmo-lock-folder/x.lock", file);

    const platform::NamedLock lock(name);
    const platform::NamedLock second(name);
    // In another process as well: a second copy must not take it for a holder.
    const int childSaw = probeInChild(name);
    // Results are collected and the obstacle is removed before the first check, because a failed
    // QVERIFY returns and would leave it in the runtime folder. For the link, this removes the
    // link itself.
    std::filesystem::remove(file);

    QVERIFY(!lock.Held());
    QVERIFY(!lock.AlreadyExisted());
    // Problem() must name the lock file; only its last part is looked for.
    QVERIFY2(QString::fromStdString(lock.Problem()).contains(QString::fromStdString(file.filename().string())),
             lock.Problem().c_str());
    QVERIFY(!second.AlreadyExisted());
    QCOMPARE(childSaw, 0);
}

void TestNamedLock::namesStayInsideTheRuntimeFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("twin"); // a different name that must be a different lock
    // The twin is the percent-encoded form of the name. If / became %2F but % itself were left
    // alone, both names would lead to the same file.
    QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a%2Fb");
    QTest::newRow("parent folder") << QStringLiteral("../../escape") << QStringLiteral("..%2F..%2Fescape");
    QTest::newRow("line break") << QStringLiteral("x\ny") << QStringLiteral("x%0Ay");
}

void TestNamedLock::namesStayInsideTheRuntimeFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, twin);
    // Both names get the same suffix, so they differ only in the part under test.
    const std::string suffix = "-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const std::string full = name.toStdString() + suffix;
    const std::string twinFull = twin.toStdString() + suffix;

    const auto file = platform::NamedLock::LockFile(full);
    // The parent must be exactly the runtime folder: neither a subfolder a for "a/b" nor a place
    // further up for "../../escape".
    QCOMPARE(QString::fromStdString(file.parent_path().string()),
             QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));

    const platform::NamedLock lock(full);
    QVERIFY(lock.Held());
    QVERIFY(std::filesystem::exists(file));
    // Taken while the first lock is still held, so a shared file would show as a refusal here.
    const platform::NamedLock other(twinFull);
    QVERIFY(other.Held());
}

QTEST_GUILESS_MAIN(TestNamedLock)
#include "tst_NamedLock.moc"
