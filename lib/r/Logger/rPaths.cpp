/*
 * Each To function and its From partner use the same encoding on a given platform, so change both
 * together or names stop surviving the round trip.
 */
#include "rPaths.h"

#include <QFile>

std::filesystem::path ToFilePath(const QString &APath)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(APath.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(APath).toStdString());
#endif
}

QString FromFilePath(const std::filesystem::path &APath)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(APath.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(APath.native()));
#endif
}

std::string ToFileName(const QString &AName)
{
#ifdef Q_OS_WIN
    return AName.toStdString();
#else
    return QFile::encodeName(AName).toStdString();
#endif
}

QString FromFileName(const std::string &AName)
{
#ifdef Q_OS_WIN
    return QString::fromStdString(AName);
#else
    return QFile::decodeName(QByteArray::fromStdString(AName));
#endif
}

std::string ToLibraryPath(const std::filesystem::path &APath)
{
#ifdef Q_OS_WIN
    // The native form is UTF-16 here, so it passes through QString to become UTF-8.
    return FromFilePath(APath).toStdString();
#else
    return APath.native();
#endif
}

std::string ToLibraryPath(const QString &APath)
{
    // The argument is already a filesystem path, which selects the other overload rather than
    // recursing.
    return ToLibraryPath(ToFilePath(APath));
}
