#include "KnownFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <system_error>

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

// A user dir as the XDG rules allow it: an absolute path, or one below the
// home folder written "$HOME/..."; empty for anything else.
QString validUserDir(const QString &value)
{
    if (value == QLatin1String("$HOME"))
        return QDir::homePath();
    if (value.startsWith(QLatin1String("$HOME/")))
        return QDir::cleanPath(QDir::homePath() + value.mid(5));
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QString();
}

} // namespace

std::filesystem::path DownloadsFolder()
{
    // The variable first, so that a session (or a test) can name the folder
    // for itself; QStandardPaths reads only user-dirs.dirs, and hands back
    // even a relative path written there.
    const QString fromEnvironment = validUserDir(QFile::decodeName(qgetenv("XDG_DOWNLOAD_DIR")));
    if (!fromEnvironment.isEmpty())
        return toPath(fromEnvironment);
    const QString fromUserDirs = validUserDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    if (!fromUserDirs.isEmpty())
        return toPath(fromUserDirs);
    return toPath(QDir::home().filePath(QStringLiteral("Downloads")));
}

std::filesystem::path CreateDownloadsFolder()
{
    const std::filesystem::path folder = DownloadsFolder();
    // mkdir with mode 0777 under the user's umask, as every folder the user
    // makes; a link to a folder counts as the folder.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::error_code unknown;
    if (!error && !std::filesystem::is_directory(folder, unknown))
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        throw std::system_error(error.value(), std::generic_category(), folder.string());
    return folder;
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
