/*
 * Lets a test program start itself, or a copy of itself, as a child process that plays a named
 * role. StartChildRole passes the role and its argument in environment variables, and
 * RunChildRoleIfAsked picks them up in the child and exits there instead of returning. The two
 * sides meet over the pipes: the child reports that it is ready on its standard output, and
 * WaitForParent holds it until its standard input ends.
 */
#include "ChildRole.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {
namespace {

constexpr const char *kRoleVariable = "TELLMO_TEST_CHILD_ROLE";
constexpr const char *kArgumentVariable = "TELLMO_TEST_CHILD_ARGUMENT";
constexpr const char kReady[] = "ready\n";

} // namespace

void TellParentReady()
{
    std::fwrite(kReady, 1, sizeof kReady - 1, stdout);
    // Output to a pipe is buffered, so without the flush the parent would go on waiting for the
    // word.
    std::fflush(stdout);
}

void WaitForParent()
{
    char buffer[64];
    // Whatever arrives is dropped; only the end of input ends the wait, which also comes when the
    // parent dies, so the child is not left behind.
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}

bool RunChildRoleIfAsked(std::initializer_list<std::pair<const char *, ChildRoleFunction>> ARoles)
{
    const char *role = std::getenv(kRoleVariable);
    if (role == nullptr)
        return false;
    const char *argument = std::getenv(kArgumentVariable);
    const QByteArray argumentBytes(argument ? argument : "");
    if (std::strcmp(role, "wait") == 0) {
        TellParentReady();
        WaitForParent();
        std::_Exit(0);
    }
    if (std::strcmp(role, "hold-file") == 0) {
        QFile file(QString::fromUtf8(argumentBytes));
        if (!file.open(QIODevice::ReadOnly))
            std::_Exit(112);
        TellParentReady();
        WaitForParent();
        std::_Exit(0);
    }
    // The built-in roles are checked first, so a role passed in under the name "wait" or
    // "hold-file" is never reached.
    for (const auto &[name, function] : ARoles) {
        if (std::strcmp(role, name) == 0)
            std::_Exit(function(argumentBytes));
    }
    std::fprintf(stderr, "unknown child role %s\n", role);
    std::_Exit(111);
}

std::unique_ptr<QProcess> StartChildRole(const QByteArray &ARole, const QByteArray &AArgument,
                                         const QString &AExecutable, bool AWaitReady)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRoleVariable), QString::fromUtf8(ARole));
    environment.insert(QString::fromLatin1(kArgumentVariable), QString::fromUtf8(AArgument));
    process->setProcessEnvironment(environment);
    // Errors go straight to the test's own output, while standard output stays readable for the
    // ready message.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(AExecutable.isEmpty() ? QCoreApplication::applicationFilePath() : AExecutable, {});
    if (!process->waitForStarted(10000)) {
        qWarning("child role %s did not start: %s", ARole.constData(), qPrintable(process->errorString()));
        return nullptr;
    }
    if (AWaitReady) {
        QByteArray seen;
        const QDeadlineTimer deadline(30000);
        // The word may arrive in pieces, so the output is collected. All rounds share the 30
        // seconds, and a child that exits early ends the loop at once.
        while (!seen.contains("ready") && !deadline.hasExpired()) {
            if (!process->waitForReadyRead(int(deadline.remainingTime())))
                break;
            seen += process->readAllStandardOutput();
        }
        if (!seen.contains("ready")) {
            qWarning("child role %s never became ready", ARole.constData());
            process->kill();
            process->waitForFinished();
            return nullptr;
        }
    }
    return process;
}

QString CopyOwnExecutable(const QString &AFolder, const QString &AName)
{
    const QString target = AFolder + QLatin1Char('/') + AName;
    if (!QFile::copy(QCoreApplication::applicationFilePath(), target))
        return {};
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return target;
}

TRunningCopy StartCopy(const QString &AFileName, const QByteArray &ARole)
{
    TRunningCopy copy;
    copy.folder = std::make_unique<QTemporaryDir>();
    copy.path = CopyOwnExecutable(copy.folder->path(), AFileName);
    // A failed copy leaves process null, as does a failed start.
    if (!copy.path.isEmpty())
        copy.process = StartChildRole(ARole, {}, copy.path, ARole == "wait");
    return copy;
}

} // namespace testsupport
