// Lets a test executable start copies of itself that play one small role
// (hold a lock, wait, answer one question) and end before the tests run.
//
// In the test file:
//   static const bool childRoles = testsupport::RunChildRoleIfAsked({
//       {"hold-lock", [](const QByteArray &argument) { ...; return 0; }},
//   });
// The process started by StartChildRole() runs the role at static
// initialisation, before main(), and exits with its result.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace testsupport {

using ChildRoleFunction = std::function<int(const QByteArray &AArgument)>;

// Built-in role "wait": tells the parent it is ready and waits until its
// standard input closes (or it is killed).
// Built-in role "hold-file": opens the file named by the argument for
// reading, as a reader or browser would, and holds it the same way.
bool RunChildRoleIfAsked(std::initializer_list<std::pair<const char *, ChildRoleFunction>> ARoles);

// Called by a role when it is ready: the parent's WaitUntilReady() returns.
void TellParentReady();

// Blocks until standard input closes; for roles that hold something.
void WaitForParent();

// Starts executable (by default the running test itself) in the given role,
// and waits until it reports ready when waitReady is true. Fails the
// calling test (QVERIFY-style, returning null) when it cannot start.
std::unique_ptr<QProcess> StartChildRole(const QByteArray &ARole, const QByteArray &AArgument = {},
                                         const QString &AExecutable = {}, bool AWaitReady = true);

// Copies the running test executable to folder/name, executable by its
// owner; returns the new path.
QString CopyOwnExecutable(const QString &AFolder, const QString &AName);

// A copy of the running test executable in a folder of its own, running in
// a role until its process is stopped.
struct TRunningCopy
{
    std::unique_ptr<QTemporaryDir> folder;
    QString path;
    std::unique_ptr<QProcess> process;
    quint32 Id() const { return static_cast<quint32>(process->processId()); }
};

// Copies the running test executable under the name AFileName and starts
// the copy in ARole, waiting until it is ready in the role "wait"; the
// process is null where the copy or its start failed.
TRunningCopy StartCopy(const QString &AFileName, const QByteArray &ARole = "wait");

} // namespace testsupport
