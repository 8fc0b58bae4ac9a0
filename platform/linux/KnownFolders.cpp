#include "KnownFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {
namespace {

std::filesystem::path toPath(const QString &path)
{
    return std::filesystem::path(path.toStdString());
}

std::filesystem::path userDir(QStandardPaths::StandardLocation location, const char *fallback)
{
    const QString found = QStandardPaths::writableLocation(location);
    if (!found.isEmpty())
        return toPath(found);
    return toPath(QDir::home().filePath(QString::fromLatin1(fallback)));
}

} // namespace

std::filesystem::path DownloadsFolder()
{
    return userDir(QStandardPaths::DownloadLocation, "Downloads");
}

std::filesystem::path DocumentsFolder()
{
    return userDir(QStandardPaths::DocumentsLocation, "Documents");
}

std::filesystem::path LocalAppDataFolder()
{
    // Read the variable directly: QStandardPaths appends the application's
    // own name to its data locations, and callers add their own sub-folders.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(dataHome)))
        return std::filesystem::path(dataHome.toStdString());
    return toPath(QDir::home().filePath(QStringLiteral(".local/share")));
}

} // namespace platform
