#include "CardHousekeeping.h"

#include "rPaths.h"
#include "CardFiles.h"
#include "CardFolders.h"
#include "CardLayout.h"
#include "CardRun.h"
#include "CardStaging.h"
#include "DestinationChecks.h"
#include "DestinationErrors.h"
#include "Devices.h"

#include "rLogger.h"
#include "rTypesHelpers.h"
#include "rUtils.h"

#include <QCoreApplication>
#include <QFile>

#include <system_error>

QString TCardHousekeeping::NoDestinationMessage()
{
    return tr("Målet är inte angivet");
}

QString TCardHousekeeping::NotACardMessage()
{
    return tr("Målet är inte ett minneskort");
}

QString TCardHousekeeping::SystemDriveMessage()
{
    return tr("Otillåtet att radera innehållet på C:\\");
}

QString TCardHousekeeping::EraseQuestion()
{
    return tr("Vill du radera alla böcker på minneskortet?");
}

const QString TCardHousekeeping::NotificationTitle = QStringLiteral("Tellmo Vuzoruzize");
QString TCardHousekeeping::EjectFailedMessage()
{
    return tr("Misslyckades mata ut minneskortet");
}

QString TCardHousekeeping::FlushFailedMessage()
{
    return tr("Kunde inte skriva klart till minneskortet %1: %2");
}

namespace {

std::string native(const QString &AName)
{
    return ToFileName(AName);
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
        throw EDestinationRefused(NoDestinationMessage());
    const auto drive = DestinationDriveOf(ADestination);
    if (!drive || !drive->removable)
        throw EDestinationRefused(NotACardMessage());
    if (drive->systemDrive)
        throw EDestinationRefused(SystemDriveMessage());
}

void TCardHousekeeping::doEraseDestination(const QString &ADestination) const
{
    CheckErasable(ADestination);
    // Refused before the card is taken: taking it cleans its staging.
    CheckCardFolders(TrUtils::IncludeTrailingSlash(ADestination), NEEDED_FOLDERS, {});
    const TCardRun run(TrUtils::IncludeTrailingSlash(ADestination));
    doEraseDestination(ADestination, run);
}

void TCardHousekeeping::doEraseDestination(const QString &ADestination, const TCardRun &ARun) const
{
    CheckErasable(ADestination);
    const IrLogTracerPtr trace = Logger()->Trace(FCaller, QStringLiteral("doEraseDestination"), {ADestination},
                                                 TrLogLevel::Debug);

    const QString root = TrUtils::IncludeTrailingSlash(ADestination);
    // Nothing is changed when a folder of the layout is a link or lies off
    // the card: the erase walks from the card's root and never follows one.
    CheckCardFolders(root, NEEDED_FOLDERS, {});
    ARun.CheckCard();
    QString step = tr("Kunde inte skapa mappen");
    QString where = root;
    try {
        const platform::CardFolder &card = ARun.Card();
        if (card.Kind(native(DESTINATION_FOLDER)) != platform::CardEntryKind::Folder) {
            Logger()->Warning(FCaller, QStringLiteral("Root destination folder doesn't exist"));
            return;
        }
        for (const QString &name : NEEDED_FOLDERS) {
            where = root + name;
            card.Folder(native(name), true);
        }
        where = root + DESTINATION_FOLDER;
        step = tr("Kunde inte läsa mappen");
        const platform::CardFolder books = card.Folder(native(DESTINATION_FOLDER), false);
        step = tr("Kunde inte radera mappen");
        for (const auto &[name, kind] : books.List()) {
            // Only the book folders go; files and links in "$VRDTB" stay.
            if (kind != platform::CardEntryKind::Folder)
                continue;
            where = root + DESTINATION_FOLDER + QLatin1Char('/') + FromFileName(name);
            Logger()->Information(FCaller, QStringLiteral("Deleting directory %s"), {where});
            books.RemoveTree(name);
        }
    } catch (const std::system_error &e) {
        throw ECopyError(CardFailureMessage(step, where, e));
    }
}

std::int64_t TCardHousekeeping::SpaceFreedByErase(const QString &ADestination)
{
    std::int64_t freed = 0;
    try {
        const platform::CardFolder card = platform::CardFolder::OpenRoot(
            native(TrUtils::IncludeTrailingSlash(ADestination)));
        if (card.Kind(native(DESTINATION_FOLDER)) != platform::CardEntryKind::Folder)
            return 0;
        const platform::CardFolder books = card.Folder(native(DESTINATION_FOLDER), false);
        for (const auto &[name, kind] : books.List()) {
            if (kind == platform::CardEntryKind::Folder)
                freed += books.TreeSize(name);
        }
    } catch (const std::system_error &) {
        // What cannot be listed is not counted: the check then errs on the
        // side of refusing.
    }
    return freed;
}

void TCardHousekeeping::doFlushDrive(const QString &ADrive) const
{
    try {
        const auto drive = DestinationDriveOf(ADrive);
        // A root that is no longer mounted falls to the system's own drive:
        // flushing that would say nothing about the card.
        if (!drive || !drive->removable)
            throw std::system_error(std::make_error_code(std::errc::no_such_device), ADrive.toStdString());
        platform::FlushDrive(native(drive->root));
    } catch (const std::system_error &e) {
        // The card is named as the user chose it, never by the drive its
        // folder falls back to once the card is gone.
        throw ECopyError(FlushFailedMessage().arg(ADrive, QString::fromStdString(e.code().message())));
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
    FNotifier.doShowNotification(NotificationTitle, EjectFailedMessage());
    return false;
}
