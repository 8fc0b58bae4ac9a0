/*
 * Tidies the staging folder on a card and puts back book folders that a dead run had moved into an
 * "old" folder. CleanStaleStaging walks the staging folder and hands each run folder that no live
 * run holds to CleanRunFolder; both restore first, then remove, and return the bytes removed.
 * RestoreMovedAside walks the same folders but only renames. The callers pass in open folders and
 * hold the card's locks; this code takes a run folder's lock just to test it.
 */
#include "CardStaging.h"

#include "rPaths.h"
#include "DestinationErrors.h"

#include <QCoreApplication>
#include <QFile>

#include <optional>
#include <system_error>

const QString STAGING_FOLDER = QStringLiteral(".tellmo-staging");
// The same file name serves on two levels: in the staging folder it locks the card, in a run
// folder it marks that run as live.
const std::string STAGING_LOCK = "lock";

namespace {

// The context of this file's texts in the translation.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(CardStaging)
};

std::string native(const QString &AName)
{
    return ToFileName(AName);
}

// Moves each book folder in AOld back into the books folder where it is
// missing there; removes the others when ARemove. Returns the bytes removed.
std::int64_t restoreFrom(const platform::CardFolder &ARoot, const platform::CardFolder &AOld,
                         const QString &ABooksFolder, bool ARemove)
{
    std::optional<platform::CardFolder> books;
    if (ARoot.Kind(native(ABooksFolder)) == platform::CardEntryKind::Folder)
        books.emplace(ARoot.Folder(native(ABooksFolder), false));
    std::int64_t removed = 0;
    for (const auto &[name, entryKind] : AOld.List()) {
        // A book missing from the books folder has its only copy here, so it goes back. One that
        // is present there makes this copy surplus, to be removed or, without ARemove, left for a
        // later cleaning.
        if (books && entryKind == platform::CardEntryKind::Folder
            && books->Kind(name) == platform::CardEntryKind::Missing) {
            AOld.Rename(name, *books, name);
        } else if (ARemove) {
            // Measured first, as nothing is left to measure after the removal. Restored books are
            // not counted, since they still take their room.
            removed += AOld.TreeSize(name);
            AOld.RemoveTree(name);
        }
    }
    return removed;
}

// Whether a live run holds the run folder ARun (its lock file is taken).
bool isHeld(const platform::CardFolder &AStaging, const std::string &ARun)
{
    const platform::CardFolder run = AStaging.Folder(ARun, false);
    // A run folder without a lock file belongs to no live run and counts as free to clean.
    if (run.Kind(STAGING_LOCK) != platform::CardEntryKind::File)
        return false;
    // Taken for a moment only: Windows removes no file a handle holds.
    return !run.TryLock(STAGING_LOCK).has_value();
}

} // namespace

std::int64_t CleanRunFolder(const platform::CardFolder &ARoot, const platform::CardFolder &AStaging,
                            const std::string &ARun, const QString &ABooksFolder)
{
    std::int64_t removed = 0;
    {
        // The inner block closes the run folder before RemoveTree below, as an open handle would
        // stop the removal on Windows.
        const platform::CardFolder run = AStaging.Folder(ARun, false);
        if (run.Kind("old") == platform::CardEntryKind::Folder)
            removed += restoreFrom(ARoot, run.Folder("old", false), ABooksFolder, true);
    }
    // Counted after the restore. If "old" held a missing book of 40 MB and a surplus one of 30 MB,
    // and 10 MB lies elsewhere in the run folder, the result is 40 MB: 30 from the restore and 10
    // here.
    removed += AStaging.TreeSize(ARun);
    AStaging.RemoveTree(ARun);
    return removed;
}

std::int64_t CleanStaleStaging(const platform::CardFolder &ARoot, const platform::CardFolder &AStaging,
                               const QString &ABooksFolder, const std::string &AKeep)
{
    std::int64_t removed = 0;
    // A copy moved aside by an earlier version's run.
    if (AStaging.Kind("old") == platform::CardEntryKind::Folder) {
        removed += restoreFrom(ARoot, AStaging.Folder("old", false), ABooksFolder, true);
        AStaging.RemoveTree("old");
    }
    for (const auto &[name, entryKind] : AStaging.List()) {
        // The lock file is the caller's own hold on the card and has to outlive the cleaning.
        if (name == STAGING_LOCK || name == AKeep)
            continue;
        if (entryKind == platform::CardEntryKind::Folder) {
            if (isHeld(AStaging, name))
                continue;
            removed += CleanRunFolder(ARoot, AStaging, name, ABooksFolder);
        } else {
            // Not ours (a link or a file under our names): removed, never followed.
            removed += AStaging.TreeSize(name);
            AStaging.RemoveTree(name);
        }
    }
    return removed;
}

void RestoreMovedAside(const platform::CardFolder &ARoot, const platform::CardFolder &AStaging,
                       const QString &ABooksFolder)
{
    if (AStaging.Kind("old") == platform::CardEntryKind::Folder)
        restoreFrom(ARoot, AStaging.Folder("old", false), ABooksFolder, false);
    for (const auto &[name, entryKind] : AStaging.List()) {
        // "old" was dealt with above and "new" is no run folder. A held run is skipped because it
        // may be between its two renames and will finish them itself.
        if (entryKind != platform::CardEntryKind::Folder || name == "old" || name == "new" || isHeld(AStaging, name))
            continue;
        const platform::CardFolder run = AStaging.Folder(name, false);
        if (run.Kind("old") == platform::CardEntryKind::Folder)
            restoreFrom(ARoot, run.Folder("old", false), ABooksFolder, false);
    }
}

QString CardFailureMessage(const QString &AWhat, const QString &APath, const std::system_error &AError)
{
    // The error's own path is preferred, as it names the entry that failed, while APath is just
    // where the caller was working.
    const auto *onCard = dynamic_cast<const platform::CardFileError *>(&AError);
    const QString path = onCard ? FromFilePath(onCard->path()) : APath;
    if (AError.code() == std::errc::too_many_symbolic_link_levels)
        return Text::tr("%1: %2 på minneskortet är en länk. Programmet skriver och raderar aldrig genom "
                        "en länk; ta bort länken och försök igen.")
            .arg(AWhat, path);
    if (AError.code() == std::errc::cross_device_link)
        return Text::tr("%1: %2 ligger inte på minneskortet.").arg(AWhat, path);
    // Reads like "Kunde inte skapa mappen /media/kort/x: No space left on device".
    return QStringLiteral("%1 %2: %3")
        .arg(AWhat, path, QString::fromStdString(std::generic_category().message(AError.code().value())));
}
