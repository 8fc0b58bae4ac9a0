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
long realUserOf(qint64 processId)
{
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Uid:"))
            return std::stol(line.substr(4));
    }
    return -1;
}

} // namespace

QString CopyProgramForEverybody(const QString &program, const QString &folder, const QString &name)
{
    const QString target = folder + QLatin1Char('/') + name;
    if (!QFile::setPermissions(folder, kEverybody) || !QFile::copy(program, target)
        || !QFile::setPermissions(target, kEverybody))
        return {};
    return target;
}

std::unique_ptr<QProcess> StartAsOtherUser(const QString &program, const QStringList &arguments, QString &whyNot)
{
    if (::geteuid() != 0) {
        whyNot = QStringLiteral("only root can start a process as another user");
        return nullptr;
    }
    const passwd *nobody = ::getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0) {
        whyNot = QStringLiteral("no user \"nobody\" on this machine");
        return nullptr;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier([uid, gid] {
        // Between fork and exec: a child that cannot change its user must not
        // run as root in its place.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
    });
    process->start(program, arguments);
    if (!process->waitForStarted(10000)) {
        whyNot = QStringLiteral("%1 did not start as nobody: %2").arg(program, process->errorString());
        return nullptr;
    }
    if (realUserOf(process->processId()) != static_cast<long>(uid)) {
        whyNot = QStringLiteral("%1 does not run as nobody").arg(program);
        process->kill();
        process->waitForFinished();
        return nullptr;
    }
    return process;
}

} // namespace testsupport
