/*
 * Gives a test a process that belongs to somebody else. One function opens a copy of a program to
 * other users, the other starts a program as nobody, which needs root, and hands the running
 * process to the caller. They share no state: failure shows as an empty path, or as null with the
 * reason in AWhyNot.
 */
#include "OtherUser.h"

#include <QFile>
#include <QProcess>

#include <fstream>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace testsupport {
namespace {

constexpr QFileDevice::Permissions kEverybody = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther;

// The real user id in /proc/<id>/status, or -1.
long realUserOf(qint64 AProcessId)
{
    std::ifstream status("/proc/" + std::to_string(AProcessId) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The first number after the label is the real user id, and stol stops at the blank behind
        // it: "Uid: 65534 0 0 0" gives 65534.
        if (line.starts_with("Uid:"))
            return std::stol(line.substr(4));
    }
    return -1;
}

} // namespace

QString CopyProgramForEverybody(const QString &AProgram, const QString &AFolder, const QString &AName)
{
    const QString target = AFolder + QLatin1Char('/') + AName;
    // QFile::copy does not overwrite, so a name already taken in AFolder also ends in the empty
    // path.
    if (!QFile::setPermissions(AFolder, kEverybody) || !QFile::copy(AProgram, target)
        || !QFile::setPermissions(target, kEverybody))
        return {};
    return target;
}

std::unique_ptr<QProcess> StartAsOtherUser(const QString &AProgram, const QStringList &AArguments, QString &AWhyNot)
{
    if (::geteuid() != 0) {
        AWhyNot = QStringLiteral("only root can start a process as another user");
        return nullptr;
    }
    const passwd *nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0) {
        AWhyNot = QStringLiteral("no user \"nobody\" on this machine");
        return nullptr;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    auto process = std::make_unique<QProcess>();
    // The groups must go before the user: after setuid the child no longer has the right to change
    // them.
    process->setChildProcessModifier([uid, gid] {
        // Between fork and exec: a child that cannot change its user must not
        // run as root in its place.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
    });
    process->start(AProgram, AArguments);
    if (!process->waitForStarted(10000)) {
        AWhyNot = QStringLiteral("%1 did not start as nobody: %2").arg(AProgram, process->errorString());
        return nullptr;
    }
    // A successful start does not tell whose process it is, so the kernel's record is asked. No
    // record gives -1, which counts as the wrong user.
    if (realUserOf(process->processId()) != static_cast<long>(uid)) {
        AWhyNot = QStringLiteral("%1 does not run as nobody").arg(AProgram);
        process->kill();
        process->waitForFinished();
        return nullptr;
    }
    return process;
}

} // namespace testsupport
