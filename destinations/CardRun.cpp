/*
 * Takes a card for one run and gives it back. The constructor climbs a ladder: find the drive,
 * open its root, take the machine lock, then the lock in the staging folder, clean up what dead
 * runs left, and make and lock a folder of the run's own. Release() goes down the same ladder in
 * reverse, from the destructor or when a step of the constructor fails. In between, CheckCard()
 * compares the card with the drive details stored at the start, and Flush() relies on that check.
 */
#include "CardRun.h"

#include "rPaths.h"
#include "CardHousekeeping.h"
#include "CardLayout.h"
#include "CardStaging.h"
#include "DestinationErrors.h"

#include "rUtils.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <system_error>

QString TCardRun::BusyMessage()
{
    return tr("Minneskortet %1 används redan av en annan kopiering eller tömning, i det här fönstret, "
              "i ett annat eller från kommandoraden. Vänta tills den är klar och försök sedan igen.");
}

QString TCardRun::CardChangedMessage()
{
    return tr("Minneskortet %1 togs bort eller byttes ut under kopieringen. Kopieringen avbröts och inga "
              "bokfiler har raderats; sätt i kortet igen och starta om.");
}

QString TCardRun::NoSizeMessage()
{
    return tr("Minneskortet %1 anger inte hur stort det är eller hur mycket som är ledigt; det går inte att "
              "kontrollera i förväg att böckerna får plats.");
}

namespace {

std::string native(const QString &AName)
{
    return ToFileName(AName);
}

} // namespace

TCardRun::TCardRun(const QString &ARoot)
{
    const std::optional<platform::DriveInfo> drive = platform::FindDrive(native(TrUtils::IncludeTrailingSlash(ARoot)));
    if (!drive || !drive->removable)
        throw EDestinationRefused(TCardHousekeeping::NotACardMessage());
    FRoot = QString::fromStdString(drive->root);
    FFileSystem = QString::fromStdString(drive->fileSystem);
    FMajor = drive->major;
    FMinor = drive->minor;
    FSource = drive->source;

    // step and where follow the work below, so that the handler at the end can say which operation
    // failed and on what path.
    QString step = tr("Kunde inte öppna minneskortet");
    QString where = FRoot;
    try {
        FCard.emplace(platform::CardFolder::OpenRoot(drive->root));
        // Another run may hold the card before it has a staging folder.
        FMachineLock = platform::TryMachineLock(FCard->Identity());
        if (!FMachineLock)
            throw EDestinationRefused(BusyMessage().arg(FRoot));

        // The space before the run's own staging takes any: the room check
        // counts that staging among what the run needs.
        FAvailableBefore = platform::GetDriveSpace(drive->root).available;
        step = tr("Kunde inte skapa mappen");
        where = FRoot + STAGING_FOLDER;
        // The staging folder's name is ours: whatever else stands there (a
        // link, a file) is removed, never followed.
        const platform::CardEntryKind kind = FCard->Kind(native(STAGING_FOLDER));
        if (kind != platform::CardEntryKind::Folder && kind != platform::CardEntryKind::Missing)
            FCard->RemoveTree(native(STAGING_FOLDER));
        FStaging.emplace(FCard->Folder(native(STAGING_FOLDER), true));
        FCardLock = FStaging->TryLock(STAGING_LOCK);
        if (!FCardLock)
            throw EDestinationRefused(BusyMessage().arg(FRoot));

        step = tr("Kunde inte städa minneskortet");
        // Both locks are held by now, so no other run can start while this cleans. It comes before
        // the run's own folder is made, which therefore cannot be among the folders removed. The
        // bytes freed are kept for Space().
        FCleaned = CleanStaleStaging(*FCard, *FStaging, DESTINATION_FOLDER);

        step = tr("Kunde inte skapa mappen");
        // 64 random bits as 16 hexadecimal digits padded with zeros: the number 255 gives
        // "run-00000000000000ff".
        FOwnName = QStringLiteral("run-%1")
                       .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                       .toStdString();
        where = FRoot + STAGING_FOLDER + QLatin1Char('/') + QString::fromStdString(FOwnName);
        FOwn.emplace(FStaging->Folder(FOwnName, true));
        // This lock is what marks the folder as live: cleaning and restoring skip a run folder
        // whose lock file is taken.
        FOwnLock = FOwn->TryLock(STAGING_LOCK);
        if (!FOwnLock)
            throw EDestinationRefused(BusyMessage().arg(FRoot));
    } catch (const std::system_error &e) {
        // The destructor does not run for an object whose constructor throws, so what has been
        // taken and written so far is given up here.
        Release();
        throw ECopyError(CardFailureMessage(step, where, e));
    } catch (...) {
        Release();
        throw;
    }
}

TCardRun::~TCardRun()
{
    Release();
}

platform::DriveSpace TCardRun::Space() const
{
    platform::DriveSpace space = platform::GetDriveSpace(native(FRoot));
    // With 100 MB free at the start and 30 MB cleaned, a card that reports 110 MB now counts as
    // having 130 MB. A negative figure means the space is unknown, and then the reported value is
    // passed on unchanged.
    if (space.available >= 0 && FAvailableBefore >= 0)
        space.available = std::max(space.available, FAvailableBefore + FCleaned);
    return space;
}

void TCardRun::CheckCard() const
{
    bool same = false;
    try {
        const std::optional<platform::DriveInfo> drive = platform::FindDrive(native(FRoot));
        // The drive details catch another device in the same place; IsAt() catches a path that no
        // longer leads to the held folder though the details still match. After Release() FCard is
        // empty and the check fails.
        same = drive && QString::fromStdString(drive->root) == FRoot && drive->major == FMajor && drive->minor == FMinor
               && drive->source == FSource && FCard && FCard->IsAt(native(FRoot));
    } catch (const std::system_error &) {
        // The held root cannot be reached: the card is gone.
    }
    if (!same)
        throw ECopyError(CardChangedMessage().arg(FRoot));
}

void TCardRun::Flush() const
{
    // Stands outside the try block so that a changed card is reported as such and not as a failed
    // flush.
    CheckCard();
    try {
        FCard->FlushFileSystem();
    } catch (const std::system_error &e) {
        throw ECopyError(
            TCardHousekeeping::FlushFailedMessage().arg(FRoot, QString::fromStdString(e.code().message())));
    }
}

// Each step looks at what is still held, so this can run after a constructor that stopped halfway,
// and a second call does nothing. A failure in one step does not keep the later ones from running.
void TCardRun::Release()
{
    // Windows removes no file or folder that a handle holds: each lock and
    // folder is closed before it is removed.
    try {
        if (FOwn) {
            FOwnLock.reset();
            FOwn.reset();
            // Puts a book moved aside by this run back if the books folder lacks it, then removes
            // the run folder. It needs FCard and FStaging, which are therefore closed further
            // down.
            CleanRunFolder(*FCard, *FStaging, FOwnName, DESTINATION_FOLDER);
        }
    } catch (const std::system_error &) {
        // A card gone: the next run cleans what is left.
    }
    FOwnLock.reset();
    FOwn.reset();
    if (FCardLock) {
        try {
            // Removed while still held: no other run can take the file
            // between its release and its removal (the machine lock keeps
            // them out until then).
            FStaging->RemoveFile(STAGING_LOCK);
        } catch (const std::system_error &) {
        }
    }
    FCardLock.reset();
    FStaging.reset();
    // Without the machine lock the staging folder may belong to the run that refused this one, so
    // it is left alone. A folder that still holds another run's lock file is not empty and stays
    // too.
    if (FCard && FMachineLock) {
        try {
            FCard->RemoveFolderIfEmpty(native(STAGING_FOLDER));
        } catch (const std::system_error &) {
        }
    }
    FCard.reset();
    // Given up last: until here no other run can get in and find the staging half removed.
    FMachineLock.reset();
}

bool TCardRun::RestoreMovedAside(const QString &ARoot)
{
    try {
        const std::optional<platform::DriveInfo> drive = platform::FindDrive(
            native(TrUtils::IncludeTrailingSlash(ARoot)));
        if (!drive || !drive->removable)
            return false;
        const platform::CardFolder card = platform::CardFolder::OpenRoot(drive->root);
        // No staging folder means no copy was moved aside: the card has been looked at, and no
        // lock is needed to say so.
        if (card.Kind(native(STAGING_FOLDER)) != platform::CardEntryKind::Folder)
            return true;
        const std::optional<platform::FileLock> machineLock = platform::TryMachineLock(card.Identity());
        if (!machineLock)
            return false;
        // Both are optionals so that they can be closed by hand, in order, before the staging
        // folder is removed. The machine lock stays until the function returns.
        std::optional<platform::CardFolder> staging(card.Folder(native(STAGING_FOLDER), false));
        std::optional<platform::FileLock> cardLock = staging->TryLock(STAGING_LOCK);
        if (!cardLock)
            return false;
        ::RestoreMovedAside(card, *staging, DESTINATION_FOLDER);
        staging->RemoveFile(STAGING_LOCK);
        cardLock.reset();
        staging.reset();
        card.RemoveFolderIfEmpty(native(STAGING_FOLDER));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
