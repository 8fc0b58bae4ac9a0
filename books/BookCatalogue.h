// The catalogue scan: keeps the book table in step with the book files in
// the active download folder, renumbers the list when the user's own order
// is off, and reminds the user of waiting books while the program is in the
// background.
#pragma once

#include "BookFileCache.h"
#include "BookTable.h"
#include "Notifier.h"

#include "rLoggerTypes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// What the scan asks of the window that owns it.
class IBookCatalogueHost
{
public:
    virtual ~IBookCatalogueHost() = default;
    virtual QString ActiveDownloadFolder() const = 0;
    virtual bool UseCustomSorting() const = 0;
    // A drag that started in the book grid is in progress.
    virtual bool IsDragInProgress() const = 0;
    // One of the program's windows has the keyboard focus.
    virtual bool IsApplicationActive() const = 0;
};

class TBookCatalogue
{
    Q_DECLARE_TR_FUNCTIONS(TBookCatalogue)

public:
    static const QString ReminderTitle;
    static QString ReminderBody();
    static const QString ReminderAction;
    static constexpr int ReminderMinutes = 10;
    static constexpr int ExclusiveTimeoutMs = 500;

    // ACaller names the lines this class logs (the main window passes itself).
    TBookCatalogue(TBookTable &ATable, IBookCatalogueHost &AHost, INotifier &ANotifier,
                   const TrCaller &ACaller = TrCaller());

    // One scan. Called by the book timer.
    void doPopulateSource();

    // The full paths of the "*.zip" files directly in the active download
    // folder (pattern without regard to case), in the file system's order,
    // or sorted by ordinal comparison when custom sorting is on. Empty while
    // a drag is in progress, and while the folder does not exist (one
    // warning when it goes missing, one when it is back).
    QStringList doGetBookFiles();

    // Reads one book file: its state (whether another program holds it
    // open, waiting up to 500 ms) and its metadata. The metadata of a file
    // whose identity (size, modification time, inode, device) is the one it
    // had when it was last read come from that read, without opening the
    // archive; files that failed to read are always read again. Safe to
    // call on another thread than the rest of the scan.
    TBookFileFacts ReadBookFile(const QString &APath);

    // Adds new books and updates known ones, with notifications off; a file
    // that failed is logged, one that is no book is passed over.
    void ApplyBookFiles(const std::vector<TBookFileFacts> &AFacts);

    // The rest of a scan once its files are read (ReadBookFile, which may
    // run on another thread): applies them, removes the rows of vanished
    // files, renumbers the list when custom sorting is off and reminds. The
    // metadata kept of files that were not in this scan are forgotten.
    void FinishScan(const std::vector<TBookFileFacts> &AFacts);

    // Removes the rows whose file is no longer in the active download folder;
    // the file names in AListed (just listed by a scan) count as there
    // without a look at the disk.
    void doRemoveNonExistingBooksFromDataSet(const QSet<QString> &AListed = {});

    // Numbers the rows 1, 2, 3, ... in the table's row order.
    void doAdjustSortOrder();

    // The time of the last reminder; null until the first.
    QDateTime FLastNewBooksNotification;

    // The clock of the reminder rule, and the pause between the tests of a
    // held file (both real by default; tests supply their own).
    void setClock(std::function<QDateTime()> AClock) { FClock = std::move(AClock); }
    void setSleep(std::function<void(int)> ASleep) { FSleep = std::move(ASleep); }

private:
    void doRemind();
    void logFailure(const QString &APath, const QString &AMessage);

    TBookFileFacts readArchive(const QString &APath, TFileState AState);

    TBookTable &FTable;
    IBookCatalogueHost &FHost;
    INotifier &FNotifier;
    TrCaller FCaller;
    std::function<QDateTime()> FClock;
    std::function<void(int)> FSleep;
    bool FFolderMissing = false;
    TBookFileCache FRead;
};
