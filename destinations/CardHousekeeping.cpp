#include "CardHousekeeping.h"

#include "CardLayout.h"
#include "DestinationChecks.h"
#include "DestinationErrors.h"
#include "Devices.h"

#include "rLogger.h"
#include "rTypesHelpers.h"
#include "rUtils.h"

#include <QFile>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

const QString TCardHousekeeping::NoDestinationMessage = QStringLiteral("Målet är inte angivet");
const QString TCardHousekeeping::NotACardMessage = QStringLiteral("Målet är inte ett minneskort");
const QString TCardHousekeeping::SystemDriveMessage = QStringLiteral("Otillåtet att radera innehållet på C:\\");
const QString TCardHousekeeping::EraseQuestion =
    QStringLiteral("Vill du radera alla böcker på minneskortet?");
const QString TCardHousekeeping::NotificationTitle = QStringLiteral("Tellmo Vuzoruzize");
const QString TCardHousekeeping::EjectFailedMessage = QStringLiteral("Misslyckades mata ut minneskortet");

namespace {

fs::path toPath(const QString &APath)
{
    return fs::path(QFile::encodeName(APath).toStdString());
}

QString fromPath(const fs::path &APath)
{
    return QFile::decodeName(QByteArray::fromStdString(APath.native()));
}

// The sub-folders directly in AFolder, in the file system's order. Links are
// not folders here: an erase never follows one off the card.
std::vector<fs::path> subFolders(const fs::path &AFolder)
{
    std::vector<fs::path> folders;
    for (const fs::directory_entry &entry : fs::directory_iterator(AFolder)) {
        if (entry.is_directory() && !entry.is_symlink())
            folders.push_back(entry.path());
    }
    return folders;
}

} // namespace

TCardHousekeeping::TCardHousekeeping(INotifier &ANotifier, const TrCaller &ACaller)
    : FNotifier(ANotifier)
    , FCaller(ACaller)
{
}

void TCardHousekeeping::CheckErasable(const QString &ADestination)
{
    if (IsEmpty(ADestination))
        throw EDestinationRefused(NoDestinationMessage);
    const auto drive = DestinationDriveOf(ADestination);
    if (!drive || !drive->removable)
        throw EDestinationRefused(NotACardMessage);
    if (drive->systemDrive)
        throw EDestinationRefused(SystemDriveMessage);
}

void TCardHousekeeping::doEraseDestination(const QString &ADestination) const
{
    CheckErasable(ADestination);
    const IrLogTracerPtr trace =
        Logger()->Trace(FCaller, QStringLiteral("doEraseDestination"), {ADestination}, TrLogLevel::Debug);

    const QString root = TrUtils::IncludeTrailingSlash(ADestination);
    const fs::path rootFolder = toPath(root + DESTINATION_FOLDER);
    std::error_code error;
    if (!fs::is_directory(rootFolder, error)) {
        Logger()->Warning(FCaller, QStringLiteral("Root destination folder doesn't exist"));
        return;
    }
    for (const QString &name : NEEDED_FOLDERS) {
        const fs::path folder = toPath(root + name);
        if (fs::is_directory(folder, error))
            continue;
        if (!fs::create_directory(folder, error) && error)
            throw ECopyError(QStringLiteral("Kunde inte skapa mappen %1: %2")
                                 .arg(fromPath(folder), QString::fromStdString(error.message())));
    }
    std::vector<fs::path> folders;
    try {
        folders = subFolders(rootFolder);
    } catch (const fs::filesystem_error &e) {
        throw ECopyError(QStringLiteral("Kunde inte läsa mappen %1: %2")
                             .arg(fromPath(rootFolder), QString::fromStdString(e.code().message())));
    }
    for (const fs::path &folder : folders) {
        Logger()->Information(FCaller, QStringLiteral("Deleting directory %s"), {fromPath(folder)});
        fs::remove_all(folder, error);
        if (error)
            throw ECopyError(QStringLiteral("Kunde inte radera mappen %1: %2")
                                 .arg(fromPath(folder), QString::fromStdString(error.message())));
    }
}

std::int64_t TCardHousekeeping::SpaceFreedByErase(const QString &ADestination)
{
    const fs::path rootFolder = toPath(TrUtils::IncludeTrailingSlash(ADestination) + DESTINATION_FOLDER);
    std::error_code error;
    if (!fs::is_directory(rootFolder, error))
        return 0;
    std::int64_t freed = 0;
    try {
        for (const fs::path &folder : subFolders(rootFolder)) {
            for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
                 it.increment(error)) {
                struct stat info {};
                if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
                    freed += std::int64_t(info.st_blocks) * 512;
            }
        }
    } catch (const fs::filesystem_error &) {
        // What cannot be listed is not counted: the check then errs on the
        // side of refusing.
    }
    return freed;
}

void TCardHousekeeping::doFlushDrive(const QString &ADrive) const
{
    QString root = ADrive;
    try {
        const auto drive = DestinationDriveOf(ADrive);
        if (drive)
            root = drive->root;
        // A root that is no longer mounted falls to the system's own drive:
        // flushing that would say nothing about the card.
        if (!drive || !drive->removable)
            throw std::system_error(std::make_error_code(std::errc::no_such_device), root.toStdString());
        platform::FlushDrive(root.toStdString());
    } catch (const std::system_error &e) {
        throw ECopyError(QStringLiteral("Kunde inte skriva klart till minneskortet %1: %2")
                             .arg(root, QString::fromStdString(e.code().message())));
    }
}

bool TCardHousekeeping::doEjectDrive(const QString &ADrive, QString *AReason) const
{
    QString reason;
    try {
        const auto drive = DestinationDriveOf(ADrive);
        // Only a card is ever ejected: a root that is no longer mounted
        // falls back to the drive holding the folder, the system's own.
        if (!drive || !drive->removable)
            throw platform::DriveNotFoundError(ADrive.toStdString());
        platform::EjectDrive(drive->root.toStdString());
        return true;
    } catch (const platform::DriveNotFoundError &) {
        reason = QStringLiteral("invalid handle");
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    Logger()->Error(FCaller, QStringLiteral("Failed to eject drive, %s"), {reason});
    if (AReason)
        *AReason = reason;
    FNotifier.doShowNotification(NotificationTitle, EjectFailedMessage);
    return false;
}
