#include "SettingsFiles.h"

#include "RegularFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// What stands at a path that is not a regular file, for messages.
QString kindText(platform::FileKind AKind)
{
    switch (AKind) {
    case platform::FileKind::Folder:
        return QStringLiteral("a folder");
    case platform::FileKind::Fifo:
        return QStringLiteral("a FIFO");
    case platform::FileKind::CharacterDevice:
        return QStringLiteral("a character device");
    case platform::FileKind::BlockDevice:
        return QStringLiteral("a block device");
    case platform::FileKind::Socket:
        return QStringLiteral("a socket");
    case platform::FileKind::Missing:
    case platform::FileKind::Regular:
    case platform::FileKind::Unknown:
        break;
    }
    return QStringLiteral("of an unknown type");
}

} // namespace

std::optional<QByteArray> ReadSmallSettingsFile(const QString &AFileName, std::uintmax_t AMaxBytes)
{
    using Outcome = platform::SmallFile::Outcome;
    const platform::SmallFile file = platform::ReadSmallRegularFile(ToFilePath(AFileName), AMaxBytes);
    switch (file.outcome) {
    case Outcome::Read:
        return QByteArray(file.content.data(), static_cast<qsizetype>(file.content.size()));
    case Outcome::Missing:
        return std::nullopt;
    case Outcome::NotRegular:
        throw ESettingsFileError(QStringLiteral("Cannot read file \"%1\": it is %2, not a regular file")
                                     .arg(AFileName, kindText(file.kind)));
    case Outcome::TooLarge:
        throw ESettingsFileError(QStringLiteral("Cannot read file \"%1\": it holds %2 bytes, more than %3")
                                     .arg(AFileName)
                                     .arg(file.size)
                                     .arg(AMaxBytes));
    case Outcome::Failed:
        break;
    }
    throw ESettingsFileError(
        QStringLiteral("Cannot open file \"%1\": %2").arg(AFileName, QString::fromStdString(file.error.message())));
}

void WriteSettingsFile(const QString &AFileName, const QByteArray &ABytes)
{
    const QString folder = QFileInfo(AFileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw ESettingsFileError(QStringLiteral("Cannot create folder \"%1\"").arg(folder));

    // The rename below would put a regular file in the place of a folder,
    // FIFO or device node the name (or the link it is) leads to: with root's
    // rights even in the place of a node under /dev. Only a regular file,
    // or nothing, is replaced. A link stays a link: the file it leads to is
    // replaced.
    const platform::FileKind kind = platform::KindOfFile(ToFilePath(AFileName));
    if (kind == platform::FileKind::Unknown)
        throw ESettingsFileError(QStringLiteral("Cannot create file \"%1\": it cannot be examined").arg(AFileName));
    if (kind != platform::FileKind::Regular && kind != platform::FileKind::Missing)
        throw ESettingsFileError(
            QStringLiteral("Cannot create file \"%1\": it is %2, not a regular file").arg(AFileName, kindText(kind)));

    // A file that holds these bytes already is left alone: the settings are
    // saved at every start, and a write with its flush to disk costs more
    // than reading them back.
    if (kind == platform::FileKind::Regular) {
        QFile current(AFileName);
        if (current.size() == ABytes.size() && current.open(QIODevice::ReadOnly) && current.readAll() == ABytes)
            return;
    }

    // Written beside the old file and renamed over it only when complete, so
    // an interrupted write never leaves half a file. Unbuffered: a failure
    // that only shows when a buffer is flushed inside commit() goes unseen
    // there (Qt 6.4) and would put the truncated file in place.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ESettingsFileError(QStringLiteral("Cannot create file \"%1\": %2").arg(AFileName, file.errorString()));
    // Leaving without commit() discards the temporary file.
    if (file.write(ABytes) != ABytes.size())
        throw ESettingsFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, file.errorString()));
    if (!file.commit())
        throw ESettingsFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, file.errorString()));
}
