/*
 * Brings the book table in line with the zip files of the download folder in two halves. The first
 * lists the files and turns each into a TBookFileFacts without touching the table, taking the
 * metadata from FRead when the file's identity is unchanged. The second, FinishScan, works on the
 * table: it applies the facts, drops rows whose file is gone, renumbers and reminds.
 * doPopulateSource runs both halves in one call; a caller that reads the files elsewhere passes
 * the facts to FinishScan itself.
 */
#include "BookCatalogue.h"

#include "rPaths.h"
#include "BookOrder.h"
#include "Bookfile.h"

#include "SettingsFiles.h"

#include "rDatasetHelpers.h"
#include "rIOUtils.h"
#include "rLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// The last part of a path as the folder listing gives it ('/' between parts).
QString fileNameOf(const QString &APath)
{
    // Without a '/' lastIndexOf gives -1, so mid(0) returns the whole string.
    return APath.mid(APath.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

const QString TBookCatalogue::ReminderTitle = QStringLiteral("Tellmo Vuzoruzize");
QString TBookCatalogue::ReminderBody()
{
    return tr("Det finns nedladdade minneskortsböcker. Klicka här för att kopiera dem");
}

const QString TBookCatalogue::ReminderAction = QStringLiteral("RESTOREAPP");

// The table, host and notifier are held by reference and must outlive the catalogue.
TBookCatalogue::TBookCatalogue(TBookTable &ATable, IBookCatalogueHost &AHost, INotifier &ANotifier,
                               const TrCaller &ACaller)
    : FTable(ATable)
    , FHost(AHost)
    , FNotifier(ANotifier)
    , FCaller(ACaller)
    , FClock([] { return QDateTime::currentDateTime(); })
    , FSleep([](int AMSec) { QThread::msleep(static_cast<unsigned long>(AMSec)); })
{
}

void TBookCatalogue::doPopulateSource()
{
    // Tested here as well as in doGetBookFiles, whose empty list during a drag looks like an empty
    // folder: FinishScan would then forget all kept metadata and renumber rows in the middle of
    // the drag.
    if (FHost.IsDragInProgress()) {
        Logger()->Information(FCaller, QStringLiteral("Mouse is down, skipping out"));
        return;
    }
    const QStringList files = doGetBookFiles();
    std::vector<TBookFileFacts> facts;
    facts.reserve(size_t(files.size()));
    for (const QString &path : files)
        facts.push_back(ReadBookFile(path));
    FinishScan(facts);
}

void TBookCatalogue::FinishScan(const std::vector<TBookFileFacts> &AFacts)
{
    std::vector<QString> paths;
    paths.reserve(AFacts.size());
    for (const TBookFileFacts &facts : AFacts)
        paths.push_back(facts.path);
    // The paths include files that failed or are no books, so a kept "not a book" answer survives
    // too and that archive is not opened again.
    FRead.Retain(paths);
    ApplyBookFiles(AFacts);
    QSet<QString> listed;
    listed.reserve(qsizetype(paths.size()));
    for (const QString &path : paths)
        listed.insert(fileNameOf(path));
    // Runs after ApplyBookFiles, which has by then given a renamed book's row its new path, so the
    // row is not taken for a vanished one. Renumbering comes after the removal so that the numbers
    // have no gaps.
    doRemoveNonExistingBooksFromDataSet(listed);
    if (!FHost.UseCustomSorting())
        doAdjustSortOrder();
    doRemind();
}

QStringList TBookCatalogue::doGetBookFiles()
{
    if (FHost.IsDragInProgress()) {
        Logger()->Information(FCaller, QStringLiteral("Mouse is down, skipping out )"));
        return {};
    }
    const QString folder = FHost.ActiveDownloadFolder();
    const bool exists = !folder.trimmed().isEmpty() && QFileInfo(folder).isDir();
    // True only when the folder's presence has changed. At the start FFolderMissing is false: a
    // missing folder gives false != true and logs once, the next scan gives false != false and
    // stays quiet.
    if (exists != !FFolderMissing) {
        FFolderMissing = !exists;
        Logger()->Warning(FCaller,
                          exists ? QStringLiteral("Download folder is back: %s")
                                 : QStringLiteral("Download folder not found, no books listed: %s"),
                          {folder});
    }
    if (!exists)
        return {};

    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.zip")}, QDir::Files | QDir::Hidden);
    while (it.hasNext())
        files.append(it.next());
    // New rows are numbered in list order, and with custom sorting on no renumbering follows, so
    // the list needs a fixed order here.
    if (FHost.UseCustomSorting())
        std::sort(files.begin(), files.end());
    return files;
}

TBookFileFacts TBookCatalogue::ReadBookFile(const QString &APath)
{
    const std::filesystem::path file = ToFilePath(APath);
    // One look answers for a free file (most of them, at every scan): it
    // gives the identity too. A file that is missing or held by another
    // program is waited for as before, and looked at again after the wait.
    const platform::FileLook look = platform::LookAtFile(file);
    TFileState state = TFileState::Available;
    std::optional<platform::FileIdentity> before;
    if (look.free) {
        before = look.identity;
    } else {
        // A timeout does not end the read: the book is still looked up or read, but marked
        // Unavailable.
        if (!WaitForFile(APath, true, ExclusiveTimeoutMs, FSleep))
            state = TFileState::Unavailable;
        before = platform::IdentifyFile(file);
    }
    if (before) {
        if (std::optional<TBookFileFacts> known = FRead.Find(APath, *before)) {
            // Only facts read while the file was Available are kept, so the state found just now
            // must replace the kept one.
            known->state = state;
            return *known;
        }
    }
    // Taken before the read, since Keep judges how settled the file was at that moment. For a file
    // modified 0.5 s before a read of 3 s, a time taken afterwards would give an age of 3.5 s,
    // past the 2 s of SettledNs.
    const qint64 startNs = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    TBookFileFacts facts = readArchive(APath, state);
    // Kept only when nobody else had the file open and it did not change
    // while it was read: a download still being written is read again.
    if (before && facts.outcome != TBookFileFacts::Outcome::Failed && state == TFileState::Available
        && platform::IdentifyFile(file) == before)
        FRead.Keep(facts, *before, startNs);
    return facts;
}

TBookFileFacts TBookCatalogue::readArchive(const QString &APath, TFileState AState)
{
    TBookFileFacts facts;
    // Set before anything can throw, so a failed read still tells which file it was.
    facts.path = APath;
    facts.state = AState;
    try {
        // The results come back through static members of TBookfile, so they are copied out before
        // another file is set.
        TBookfile::setFileName(APath);
        facts.id = TBookfile::FId;
        facts.title = TBookfile::FTitle;
        facts.author = TBookfile::FAuthor;
        facts.narrator = TBookfile::FNarrator;
        facts.description = TBookfile::FDescription;
        facts.revisionDate = TBookfile::FRevisionDate;
        facts.contentSize = TBookfile::FUncompressedSize;
        const QFileInfo info(APath);
        // Not every file system records a birth time; the modification time stands in for it.
        facts.downloaded = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
        facts.outcome = TBookFileFacts::Outcome::Book;
    } catch (const EBookFileMasterSmilNotFoundException &) {
        facts.outcome = TBookFileFacts::Outcome::NotABook;
    } catch (const std::exception &e) {
        facts.outcome = TBookFileFacts::Outcome::Failed;
        facts.error = QString::fromUtf8(e.what());
    }
    return facts;
}

void TBookCatalogue::ApplyBookFiles(const std::vector<TBookFileFacts> &AFacts)
{
    const TBookTableControlsOff quiet(FTable);
    int newRows = 0;
    for (const TBookFileFacts &facts : AFacts) {
        if (facts.outcome == TBookFileFacts::Outcome::NotABook)
            continue;
        if (facts.outcome == TBookFileFacts::Outcome::Failed) {
            logFailure(facts.path, facts.error);
            continue;
        }
        try {
            // A book without an identifier is known by its path instead.
            const TBookRecord *found = facts.id.isEmpty() ? FTable.FindWithoutId(facts.path)
                                                          : FTable.FindById(facts.id);
            TBookRecord row;
            if (found) {
                // Starting from a copy keeps what the file does not tell, such as the user's mark
                // and the order, and lets the comparison below cover the whole row.
                row = *found;
            } else {
                row.order = ++newRows;
                // Only a new book gets its mark from the state; a known one keeps its mark even
                // while another program holds the file.
                row.selected = facts.state == TFileState::Available;
            }
            row.id = facts.id;
            row.state = int(facts.state);
            row.title = facts.title;
            row.contentSize = facts.contentSize;
            row.filename = facts.path;
            row.downloaded = facts.downloaded;
            row.revisionDate = facts.revisionDate;
            row.description = facts.description;
            row.author = facts.author;
            row.narrator = facts.narrator;
            // An unchanged book (most of them, at every scan) leaves its row
            // and the table's order alone.
            if (found && row == *found)
                continue;
            if (found)
                FTable.Post(std::move(row));
            else
                FTable.Append(std::move(row));
        } catch (const std::exception &e) {
            logFailure(facts.path, QString::fromUtf8(e.what()));
        }
    }
}

void TBookCatalogue::logFailure(const QString &APath, const QString &AMessage)
{
    Logger()->Exception(FCaller, QStringLiteral("Failed to add book %s: %s"), {QFileInfo(APath).fileName(), AMessage});
}

void TBookCatalogue::doRemoveNonExistingBooksFromDataSet(const QSet<QString> &AListed)
{
    const QString folder = FHost.ActiveDownloadFolder();
    // An empty path would make QDir mean the current directory, so without a folder the rows are
    // removed with no look at the disk.
    const bool folderGiven = !folder.trimmed().isEmpty();
    const QDir dir(folder);
    TDatasetHelper::ForEach(FTable, [&](TBookTable &ATable, bool &ADoNext) {
        // A file the scan has just listed is there; any other is looked for.
        const QString name = fileNameOf(ATable.Current().filename);
        // Compares names, not full paths, so after a change of folder a row stays only if the new
        // folder has a file of that name. A file that failed to read is still listed and keeps its
        // row.
        if (!folderGiven || (!AListed.contains(name) && !QFileInfo::exists(dir.filePath(name)))) {
            ATable.Delete();
            // The next row has moved into the deleted one's place; stepping on would skip it.
            ADoNext = false;
        }
    });
}

void TBookCatalogue::doAdjustSortOrder()
{
    TBookOrder(FTable).doAdjustSortOrder();
}

void TBookCatalogue::doRemind()
{
    if (FTable.RecordCount() == 0 || FHost.IsApplicationActive())
        return;
    const QDateTime now = FClock();
    // Whole minutes: 599 s gives 9 and stays quiet, 600 s gives 10 and reminds. With std::abs a
    // clock set back an hour counts as 60 minutes, instead of silencing reminders until it catches
    // up.
    if (FLastNewBooksNotification.isValid() && std::abs(FLastNewBooksNotification.secsTo(now)) / 60 < ReminderMinutes)
        return;
    FLastNewBooksNotification = now;
    FNotifier.doShowNotification(ReminderTitle, ReminderBody(), ReminderAction);
}
