/*
 * Forecasts whether a list of books fits on a card and words the result for the user. CheckCardFit
 * walks the books in order, keeping a running total of room needed against room free, and gets
 * each book's room from the cache, which opens an archive again only when the file has changed.
 * Text then turns the resulting TCardFit into a sentence without looking at the card.
 */
#include "CardFit.h"

#include "BookContents.h"
#include "CardFolders.h"
#include "CardHousekeeping.h"
#include "CardLayout.h"
#include "CardRoom.h"
#include "DestinationChecks.h"
#include "Drives.h"
#include "rPaths.h"

#include "rUtils.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <exception>

std::int64_t TBookRoomCache::Room(const QString &AZipFile, const QString &AFolderName, const QString &AFileSystem,
                                  std::int64_t ACluster)
{
    const QFileInfo file(AZipFile);
    // A new entry has size -1, which no file reports, so the first call reads the archive.
    TEntry &entry = FBooks[AZipFile];
    if (entry.size != file.size() || entry.modified != file.lastModified()) {
        // The size and time are stored before the read, so an archive that fails is not tried
        // again until it changes.
        entry = TEntry{file.size(), file.lastModified(), false, {}};
        try {
            entry.entries = ReadBookContents(AZipFile).entries;
            entry.readable = true;
        } catch (const std::exception &) {
            // Refused with its reason when a run starts.
        }
    }
    // Only the entries are cached; the room is worked out on each call because it depends on the
    // folder name, file system and cluster.
    return entry.readable ? BookRoom(AFolderName, entry.entries, AFileSystem, ACluster) : 0;
}

TCardFit CheckCardFit(const QString &ARoot, const std::vector<TFitBook> &ABooks, bool AUseOrder, TBookRoomCache &ACache)
{
    TCardFit fit;
    fit.root = ARoot;
    fit.books = int(ABooks.size());
    try {
        const auto drive = DestinationDriveOf(TrUtils::IncludeTrailingSlash(ARoot));
        if (!drive || !drive->removable)
            return fit;
        const platform::DriveSpace space = platform::GetDriveSpace(ToFileName(drive->root));
        if (space.available < 0)
            return fit;
        fit.known = true;
        // An invalid storage reports a block size of -1; the cluster is kept at 1 or more.
        const std::int64_t cluster = std::max<std::int64_t>(QStorageInfo(drive->root).blockSize(), 1);
        std::int64_t free = space.available;
        std::int64_t needed = RunRoom(drive->fileSystem, cluster);
        std::int64_t all = needed;
        for (qsizetype i = 0; i < qsizetype(ABooks.size()); ++i) {
            const TFitBook &book = ABooks.at(size_t(i));
            const QString folder = BookFolderPath(drive->root, AUseOrder ? OrderPrefix(book.order) : QString(),
                                                  ArchiveName(book.zipFile), book.identifier);
            const std::int64_t room = ACache.Room(book.zipFile, QFileInfo(folder).fileName(), drive->fileSystem,
                                                  cluster);
            // An earlier copy of the book gives its room to the new one.
            free += BookFolderSize(folder);
            needed += room;
            all += room;
            // Only the first book to overflow is recorded. With 100 free, 10 for the run and books
            // of 60 and 50, the second brings needed to 120: firstMissing is 1, lacking 20.
            if (fit.firstMissing < 0 && needed > free) {
                fit.firstMissing = int(i);
                fit.firstMissingTitle = book.title;
                fit.lacking = needed - free;
            }
        }
        fit.freeAfter = std::max<std::int64_t>(free - needed, 0);
        // Starts from the space free now, not from free, which already includes the earlier copies
        // that the erase would count again.
        fit.fitsAfterErase = all <= space.available + TCardHousekeeping::SpaceFreedByErase(drive->root);
    } catch (const std::exception &) {
        // The failure may come after known was set.
        fit.known = false;
    }
    return fit;
}

QString TCardFitTexts::Text(const TCardFit &AFit, const QString &ACardName)
{
    if (AFit.books == 0)
        return QString();
    // Must precede the firstMissing test: an unknown card can still have -1 there, which would
    // read as a fit.
    if (!AFit.known)
        return tr("Minneskortet %1 anger inte hur mycket som är ledigt; det går inte att säga i förväg om "
                  "böckerna får plats.")
            .arg(ACardName);
    if (AFit.firstMissing < 0)
        return tr("De markerade böckerna får plats på minneskortet %1; %2 blir ledigt.")
            .arg(ACardName, TrUtils::NiceSize(AFit.freeAfter));
    const QString missing = tr("Boken %1 får inte plats på minneskortet %2: det saknas %3.")
                                .arg(AFit.firstMissingTitle, ACardName, TrUtils::NiceSize(AFit.lacking));
    return missing + QLatin1Char(' ')
           + (AFit.fitsAfterErase ? tr("Om kortet töms först får alla markerade böcker plats.")
                                  : tr("Inte heller om kortet töms först får alla markerade böcker plats."));
}
