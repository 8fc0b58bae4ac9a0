#include "BookUnpacker.h"

#include "rPaths.h"
#include "CardReadBack.h"
#include "CardRoom.h"
#include "CardRun.h"
#include "CardStaging.h"
#include "DestinationErrors.h"
#include "Devices.h"
#include "Drives.h"
#include "ZipArchive.h"
#include "ZipDirectory.h"

#include "rUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QStorageInfo>
#include <QStringList>

#include <chrono>
#include <deque>
#include <optional>
#include <system_error>
#include <vector>

namespace {

// The context of this file's texts in the translation.
struct Text
{
    Q_DECLARE_TR_FUNCTIONS(BookUnpacker)
};

constexpr std::int64_t kBufferSize = 1 << 20;
// While a big file is written, the card is told to start writing what has
// come so far; the wait at the file's end then has little left to wait for.
constexpr std::int64_t kWriteBehind = 8 << 20;
// How often the events hear of a big file while it is written.
constexpr std::int64_t kReportEvery = 4 << 20;

std::string native(const QString &AName)
{
    return ToFileName(AName);
}

QString bookName(const QString &AZipFile)
{
    return QFileInfo(AZipFile).fileName();
}

// The files written but not yet known to be on the card. Each finished
// file's writeback starts at once, so the card keeps writing while the next
// file is unpacked. The files are waited for in batches: when 64 MiB (or a
// second's worth) have been written since the last wait, the batch before
// is waited for, by then mostly written; the newest batch stays in flight,
// so the unpacking never stops to let the card catch up and never runs more
// than two batches ahead of it. Waiting for a file's data asks no flush of
// the whole file system or of the device's cache.
class TCardWriter
{
public:
    explicit TCardWriter(const TUnpackEvents &AEvents)
        : FEvents(AEvents)
        , FBatchStart(std::chrono::steady_clock::now())
    {
    }

    // A file is written: its writeback starts now; it is waited for with
    // the batch after its own.
    void Finished(platform::CardFile AFile, const QString &AShownName, std::int64_t ASize)
    {
        AFile.StartWriteBack(0, 0);
        FPending.push_back({std::move(AFile), AShownName, ASize});
        FBatchBytes += ASize;
        if (FBatchBytes >= kBatchBytes || FPending.size() >= kMaxPending
            || std::chrono::steady_clock::now() - FBatchStart >= kBatchTime) {
            confirm(FInFlight);
            FInFlight = FPending.size();
            FBatchBytes = 0;
            FBatchStart = std::chrono::steady_clock::now();
        }
    }

    // Waits until the data of every finished file is on the card.
    void ConfirmAll() { confirm(FPending.size()); }

private:
    static constexpr std::int64_t kBatchBytes = 64 << 20;
    static constexpr std::chrono::milliseconds kBatchTime{1000};
    static constexpr size_t kMaxPending = 256;

    struct TPending
    {
        platform::CardFile file;
        QString shownName;
        std::int64_t size;
    };

    // Waits for the oldest ACount pending files and reports them on the card.
    void confirm(size_t ACount)
    {
        for (size_t i = 0; i < ACount; ++i) {
            TPending pending = std::move(FPending.front());
            FPending.erase(FPending.begin());
            try {
                pending.file.WaitForData();
                pending.file.Close();
            } catch (const std::system_error &e) {
                throw ECopyError(CardFailureMessage(Text::tr("Kunde inte skriva filen"), pending.shownName, e));
            }
            if (FEvents.onCard)
                FEvents.onCard(pending.shownName, pending.size);
        }
        FInFlight -= std::min(FInFlight, ACount);
    }

    const TUnpackEvents &FEvents;
    std::vector<TPending> FPending; // oldest first
    size_t FInFlight = 0;           // the oldest pending files: the batch before the newest
    std::int64_t FBatchBytes = 0;
    std::chrono::steady_clock::time_point FBatchStart;
};

// The book being written in the staging folder: its folders are opened
// once each, by their card-safe relative path.
class TStagedBook
{
public:
    explicit TStagedBook(platform::CardFolder AFolder) { FFolders.push_back({QString(), std::move(AFolder)}); }

    // The folder ARelative (may be empty: the book folder), made as needed.
    const platform::CardFolder &Folder(const QString &ARelative)
    {
        for (const auto &[path, folder] : FFolders) {
            if (path == ARelative)
                return folder;
        }
        const qsizetype slash = ARelative.lastIndexOf(QLatin1Char('/'));
        const platform::CardFolder &parent = Folder(slash < 0 ? QString() : ARelative.left(slash));
        platform::CardFolder folder = parent.Folder(native(ARelative.mid(slash + 1)), true);
        FFolders.push_back({ARelative, std::move(folder)});
        return FFolders.back().second;
    }

private:
    // Few folders per book: a list is enough. A deque keeps references valid.
    std::deque<std::pair<QString, platform::CardFolder>> FFolders;
};

// Reads one entry's data through our own zip reader when its record there
// agrees with libzip's, else through libzip. libzip computes a stored
// entry's CRC with zlib's code even when it is read raw, and copies each
// read through its own buffers; ours computes it once, with libdeflate's,
// and reads stored data straight into the caller's buffer.
class TEntryReader
{
public:
    TEntryReader(const TZipArchive &AArchive, const TZipDirectory &ADirectory, const TBookEntry &AEntry)
    {
        if (agree(AArchive, ADirectory, AEntry.index))
            FOwn.emplace(ADirectory, std::size_t(AEntry.index), AEntry.size);
        else
            FLibzip.emplace(AArchive, AEntry.index, AEntry.size);
    }

    std::int64_t Read(char *ABuffer, std::int64_t ASize)
    {
        return FOwn ? FOwn->Read(ABuffer, ASize) : FLibzip->Read(ABuffer, ASize);
    }

private:
    static bool agree(const TZipArchive &AArchive, const TZipDirectory &ADirectory, std::int64_t AIndex)
    {
        if (!ADirectory.IsOpen() || AIndex < 0 || std::uint64_t(AIndex) >= ADirectory.Records().size())
            return false;
        const TZipDirectory::TRecord &record = ADirectory.Records()[std::size_t(AIndex)];
        const TZipEntryInfo info = AArchive.EntryInfo(AIndex);
        return record.method == info.method && record.crc == info.crc && record.size == info.size
               && record.compressedSize == info.compressedSize && !info.encrypted;
    }

    std::optional<TZipDirectory::TEntryStream> FOwn;
    std::optional<TZipArchive::TEntryStream> FLibzip;
};

// Writes one entry into AFolder and hands the file to AWriter; on any
// failure removes the file and raises.
void writeEntry(const TZipArchive &AArchive, const TZipDirectory &ADirectory, const TBookEntry &AEntry,
                const platform::CardFolder &AFolder, const QString &AShownName, const QString &AZipFile,
                std::vector<char> &ABuffer, const TUnpackEvents &AEvents, TCardWriter &AWriter)
{
    const std::string fileName = native(QFileInfo(AEntry.relativePath).fileName());
    std::optional<platform::CardFile> out;
    try {
        out.emplace(AFolder.CreateFile(fileName));
    } catch (const std::system_error &e) {
        throw ECopyError(CardFailureMessage(Text::tr("Kunde inte skapa filen"), AShownName, e));
    }
    // Drops what was written of the file before its error is raised.
    const auto discard = [&]() {
        out.reset();
        try {
            AFolder.RemoveFile(fileName);
        } catch (const std::system_error &) {
            // The staging folder goes as a whole afterwards.
        }
    };

    std::int64_t written = 0;
    std::int64_t flushedTo = 0;
    std::int64_t reportedAt = 0;
    try {
        // The stream stops one byte past the declared size: the room on the
        // card was checked against the declared sizes.
        TEntryReader in(AArchive, ADirectory, AEntry);
        for (;;) {
            const std::int64_t got = in.Read(ABuffer.data(), std::int64_t(ABuffer.size()));
            if (got == 0)
                break;
            out->Write(ABuffer.data(), size_t(got));
            written += got;
            if (written - flushedTo >= kWriteBehind) {
                out->StartWriteBack(flushedTo, written - flushedTo);
                flushedTo = written;
            }
            if (written - reportedAt >= kReportEvery && AEvents.keepAlive) {
                reportedAt = written;
                AEvents.keepAlive();
            }
        }
    } catch (const EZipException &e) {
        QString reason;
        switch (e.Kind()) {
        case EZipException::TKind::Crc:
            reason = Text::tr("kontrollsumman (CRC) stämmer inte");
            break;
        case EZipException::TKind::TooLarge:
            reason = Text::tr("filen är större än boken anger; boken är skadad");
            break;
        default:
            reason = QString::fromUtf8(e.what());
        }
        discard();
        throw EBookRefused(
            Text::tr("Kunde inte packa upp %1 i boken %2: %3").arg(AEntry.name, bookName(AZipFile), reason));
    } catch (const std::system_error &e) {
        const ECopyError error(CardFailureMessage(Text::tr("Kunde inte skriva filen"), AShownName, e));
        discard();
        throw error;
    }
    AWriter.Finished(std::move(*out), AShownName, written);
}

void unpackInto(const TZipArchive &AArchive, const TZipDirectory &ADirectory, const TBookContents &AContents,
                platform::CardFolder ABookFolder, const QString &AShownFolder, const TUnpackEvents &AEvents)
{
    std::vector<char> buffer(kBufferSize);
    TCardWriter writer(AEvents);
    TStagedBook book(std::move(ABookFolder));
    for (const TBookEntry &entry : AContents.entries) {
        if (AEvents.stop && AEvents.stop->load())
            throw ECopyStopped();
        const QString shownName = AShownFolder + QLatin1Char('/') + entry.relativePath;
        try {
            if (entry.directory) {
                book.Folder(entry.relativePath);
                continue;
            }
            const qsizetype slash = entry.relativePath.lastIndexOf(QLatin1Char('/'));
            const platform::CardFolder &folder = book.Folder(slash < 0 ? QString() : entry.relativePath.left(slash));
            if (AEvents.writing)
                AEvents.writing(shownName);
            writeEntry(AArchive, ADirectory, entry, folder, shownName, AContents.zipFile, buffer, AEvents, writer);
        } catch (const std::system_error &e) {
            throw ECopyError(CardFailureMessage(Text::tr("Kunde inte skapa mappen"), shownName, e));
        }
    }
    writer.ConfirmAll();
}

// Whether two drive roots are one: Windows names a drive root "E:\", the
// folder a caller gives may name it "E:/" or "e:/".
bool sameRoot(const QString &AA, const QString &AB)
{
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity letterCase = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity letterCase = Qt::CaseSensitive;
#endif
    return QDir::fromNativeSeparators(AA).compare(QDir::fromNativeSeparators(AB), letterCase) == 0;
}

} // namespace

void UnpackBook(const QString &AZipFile, const QString &AFolderPath, const TUnpackEvents &AEvents)
{
    QString folder = AFolderPath;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    TCardRun run(QFileInfo(QFileInfo(folder).path()).path());
    UnpackBook(AZipFile, AFolderPath, run, AEvents);
}

void UnpackBook(const QString &AZipFile, const QString &AFolderPath, const TCardRun &ARun, const TUnpackEvents &AEvents)
{
    const TBookContents contents = ReadBookContents(AZipFile);
    TZipArchive archive;
    OpenBookArchive(archive, AZipFile);
    TZipDirectory directory;
    try {
        directory.Open(AZipFile);
    } catch (const EZipException &) {
        // libzip reads every entry then.
    }

    QString shownFolder = AFolderPath;
    while (shownFolder.size() > 1 && shownFolder.endsWith(QLatin1Char('/')))
        shownFolder.chop(1);
    const QFileInfo bookInfo(shownFolder);
    const QString folderName = bookInfo.fileName();
    const QString booksPath = bookInfo.path();
    const QFileInfo booksInfo(booksPath);
    const QString booksName = booksInfo.fileName();
    const QString rootPath = booksInfo.path();
    if (folderName.isEmpty() || booksName.isEmpty())
        throw ECopyError(Text::tr("Kunde inte skapa mappen %1").arg(shownFolder));

    const std::string name = native(folderName);
    QString step = Text::tr("Kunde inte skapa mappen");
    QString where = booksPath;
    const platform::CardFolder &root = ARun.Card();
    const platform::CardFolder &staging = ARun.Staging();
    std::optional<platform::CardFolder> incoming;
    // "new" goes when empty. Windows removes no folder while a handle holds
    // it or a folder in it, so it is closed first.
    const auto closeAndRemoveIncoming = [&] {
        incoming.reset();
        staging.RemoveFolderIfEmpty("new");
    };
    // On any failure the new copy goes; the books folder is as it was.
    const auto removeNewCopy = [&] {
        try {
            if (incoming) {
                incoming->RemoveTree(name);
                closeAndRemoveIncoming();
            }
        } catch (const std::system_error &) {
            // A pulled card: the next run or erase removes what is left.
        }
    };
    try {
        // The book folder lies in the books folder at the root of the card
        // the run holds, and nowhere else.
        if (!sameRoot(TrUtils::IncludeTrailingSlash(rootPath), ARun.Root()))
            throw platform::CardFileError(int(std::errc::cross_device_link), native(shownFolder));
        ARun.CheckCard();
        const platform::CardFolder books = root.Folder(native(booksName), true);
        where = ARun.Root() + STAGING_FOLDER;
        incoming.emplace(staging.Folder("new", true));
        incoming->RemoveTree(name);

        // A complete copy already there stays until the new one is whole,
        // unless the card has no room for both.
        where = shownFolder;
        const platform::CardEntryKind existing = books.Kind(name);
        if (existing == platform::CardEntryKind::Link)
            throw platform::CardFileError(int(std::errc::too_many_symbolic_link_levels), native(shownFolder));
        if (existing == platform::CardEntryKind::File || existing == platform::CardEntryKind::Other)
            throw platform::CardFileError(int(std::errc::file_exists), native(shownFolder));
        if (existing == platform::CardEntryKind::Folder) {
            const std::int64_t cluster = std::max<std::int64_t>(QStorageInfo(rootPath).blockSize(), 1);
            const platform::DriveSpace space = platform::GetDriveSpace(native(ARun.Root()));
            const std::int64_t room = BookRoom(folderName, contents.entries, ARun.FileSystem(), cluster);
            if (space.available >= 0 && space.available < room) {
                step = Text::tr("Kunde inte radera mappen");
                books.RemoveTree(name);
            }
        }

        step = Text::tr("Kunde inte skapa mappen");
        unpackInto(archive, directory, contents, incoming->Folder(name, true), shownFolder, AEvents);

        // The folders and file sizes too must be on the card before the
        // book shows in the books folder.
        step = Text::tr("Kunde inte skriva klart till minneskortet");
        where = rootPath;
        ARun.CheckCard();
        root.FlushFileSystem();
        ARun.CheckCard();

        step = Text::tr("Kunde inte flytta boken på plats");
        where = shownFolder;
        if (books.Kind(name) == platform::CardEntryKind::Folder) {
            {
                const platform::CardFolder old = staging.Folder("old", true);
                old.RemoveTree(name);
                books.Rename(name, old, name);
                incoming->Rename(name, books, name);
                old.RemoveTree(name);
            }
            staging.RemoveFolderIfEmpty("old");
        } else {
            incoming->Rename(name, books, name);
        }
        // A book that the card does not give back goes back to staging.
        ReadBackBook(contents, books, name, *incoming, rootPath, shownFolder, AEvents);
        closeAndRemoveIncoming();
    } catch (const std::system_error &e) {
        const ECopyError error(CardFailureMessage(step, where, e));
        removeNewCopy();
        throw error;
    } catch (...) {
        removeNewCopy();
        throw;
    }
}
