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
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class QProcess;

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

} // namespace testsupport
