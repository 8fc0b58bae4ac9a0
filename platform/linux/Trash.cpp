// The freedesktop Trash, through Qt: the volume's own trash folder for items
// outside the home's file system, the home trash ($XDG_DATA_HOME/Trash)
// otherwise.
#include "Trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/stat.h>

namespace platform {
namespace {

// Qt falls back to the home trash without creating its parent folder, and
// when that trash folder cannot be made it takes the current folder as the
// trash. Make sure the home trash is a folder before Qt looks for it.
void ensureHomeTrash()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        throw TrashError(std::strerror(ENOENT));
    const QByteArray trash = QFile::encodeName(dataHome + QStringLiteral("/Trash"));
    if (!QDir().mkpath(dataHome))
        throw TrashError(QFile::encodeName(dataHome).toStdString() + ": " + std::strerror(errno));
    if (::mkdir(trash.constData(), 0700) != 0 && errno != EEXIST)
        throw TrashError(trash.toStdString() + ": " + std::strerror(errno));
    struct stat status = {};
    if (::lstat(trash.constData(), &status) != 0)
        throw TrashError(trash.toStdString() + ": " + std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        throw TrashError(trash.toStdString() + ": " + std::strerror(ENOTDIR));
}

} // namespace

void MoveToTrash(const std::filesystem::path &path)
{
    // Qt reports a missing item only as a failed rename; name the real reason.
    std::error_code error;
    (void)std::filesystem::symlink_status(path, error);
    if (error)
        throw TrashError(error.message());
    ensureHomeTrash();
    QFile file(QString::fromStdString(path.string()));
    if (!file.moveToTrash())
        throw TrashError(file.errorString().toStdString());
}

} // namespace platform
