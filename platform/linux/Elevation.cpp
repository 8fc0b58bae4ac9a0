// Elevated start through polkit's pkexec, which runs the program as root
// after the user has authenticated.
#include "Elevation.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>

namespace platform {

// Throws when pkexec is not found or cannot be started. The arguments travel as a list without a
// shell, so spaces and quotes in them arrive unchanged.
void StartElevated(const std::filesystem::path &executable, const std::vector<std::string> &arguments)
{
    const QString elevator = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (elevator.isEmpty())
        throw std::system_error(ENOENT, std::generic_category(), "pkexec");
    QStringList list;
    list.reserve(static_cast<qsizetype>(arguments.size()) + 1);
    // pkexec expects the program to run as its first argument, with that program's own arguments
    // after it.
    list << QString::fromStdString(executable.string());
    for (const std::string &argument : arguments)
        list << QString::fromStdString(argument);
    QProcess process;
    process.setProgram(elevator);
    process.setArguments(list);
    // Success means only that pkexec was started; a user who declines to authenticate is not
    // reported here.
    if (!process.startDetached())
        throw std::system_error(ENOEXEC, std::generic_category(), process.errorString().toStdString());
}

} // namespace platform
