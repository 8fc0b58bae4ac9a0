#include "BookUnpacker.h"

#include "CardLayout.h"
#include "DestinationChecks.h"
#include "DestinationErrors.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kBufferSize = 1 << 20;
// While a big file is written, the card is told to start writing what has
// come so far; the flush at the file's end then has little left to wait for.
constexpr std::int64_t kWriteBehind = 8 << 20;
// How often a file's progress is reported while it is written.
constexpr std::int64_t kReportEvery = 4 << 20;

QByteArray encoded(const QString &APath)
{
    return QFile::encodeName(APath);
}

QString systemReason(int AError)
{
    return QString::fromStdString(std::generic_category().message(AError));
}

QString bookName(const QString &AZipFile)
{
    return QFileInfo(AZipFile).fileName();
}

struct TArchiveCloser
{
    void operator()(zip_t *AArchive) const { zip_discard(AArchive); }
};
using TArchive = std::unique_ptr<zip_t, TArchiveCloser>;

struct TEntryCloser
{
    void operator()(zip_file_t *AFile) const { zip_fclose(AFile); }
};
using TEntryFile = std::unique_ptr<zip_file_t, TEntryCloser>;

// A file descriptor closed on every way out.
class TFileHandle
{
public:
    explicit TFileHandle(int AFd)
        : FFd(AFd)
    {
    }
    ~TFileHandle()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFileHandle(const TFileHandle &) = delete;
    TFileHandle &operator=(const TFileHandle &) = delete;
    int get() const { return FFd; }
    // Closes now and reports the result (a late write error shows here).
    int close()
    {
        const int result = ::close(FFd);
        FFd = -1;
        return result;
    }
    // Hands the descriptor over; the handle no longer closes it.
    int release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd;
};

TArchive openArchive(const QString &AZipFile)
{
    int error = 0;
    zip_t *archive = zip_open(encoded(AZipFile).constData(), ZIP_RDONLY, &error);
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&details));
        zip_error_fini(&details);
        throw ECopyError(QStringLiteral("Kunde inte öppna boken %1: %2").arg(bookName(AZipFile), reason));
    }
    return TArchive(archive);
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool hasDriveLetter(const QString &AName)
{
    return AName.size() >= 2 && AName.at(1) == QLatin1Char(':') && AName.at(0).unicode() < 0x80
           && AName.at(0).isLetter();
}

bool isLink(zip_t *AArchive, zip_uint64_t AIndex)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(AArchive, AIndex, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// The entry's place inside the book folder, or a refusal.
TBookEntry checkedEntry(zip_t *AArchive, zip_uint64_t AIndex, const QString &AZipFile)
{
    TBookEntry entry;
    entry.index = std::int64_t(AIndex);
    const char *rawName = zip_get_name(AArchive, AIndex, ZIP_FL_ENC_GUESS);
    entry.name = rawName ? QString::fromUtf8(rawName) : QString();

    const auto refuse = [&](const QString &AWhy) {
        return ECopyError(QStringLiteral("Boken %1 kan inte packas upp: %2")
                              .arg(bookName(AZipFile), AWhy.arg(entry.name)));
    };
    if (entry.name.isEmpty())
        throw refuse(QStringLiteral("en fil saknar namn%1"));
    if (isSeparator(entry.name.front()) || hasDriveLetter(entry.name))
        throw refuse(QStringLiteral("filen \"%1\" skulle hamna utanför bokens mapp"));
    if (isLink(AArchive, AIndex))
        throw refuse(QStringLiteral("filen \"%1\" är en länk"));

    entry.directory = isSeparator(entry.name.back());
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= entry.name.size(); ++i) {
        if (i < entry.name.size() && !isSeparator(entry.name.at(i)))
            continue;
        const QString part = entry.name.mid(start, i - start);
        start = i + 1;
        if (part == QLatin1String(".."))
            throw refuse(QStringLiteral("filen \"%1\" skulle hamna utanför bokens mapp"));
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        parts.append(CardSafeName(part));
    }
    entry.relativePath = parts.join(QLatin1Char('/'));

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(AArchive, AIndex, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        entry.size = std::int64_t(st.size);
    return entry;
}

TBookContents readContents(zip_t *AArchive, const QString &AZipFile)
{
    TBookContents contents;
    contents.zipFile = AZipFile;
    const zip_int64_t count = zip_get_num_entries(AArchive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        TBookEntry entry = checkedEntry(AArchive, zip_uint64_t(i), AZipFile);
        // "./" and the like name the book folder itself.
        if (entry.relativePath.isEmpty()) {
            if (entry.directory)
                continue;
            throw ECopyError(QStringLiteral("Boken %1 kan inte packas upp: filen \"%2\" saknar namn")
                                 .arg(bookName(AZipFile), entry.name));
        }
        if (!entry.directory) {
            contents.totalSize += entry.size;
            if (entry.size > contents.largestFile || contents.largestFileName.isEmpty()) {
                contents.largestFile = entry.size;
                contents.largestFileName = entry.name;
            }
        }
        contents.entries.push_back(std::move(entry));
    }
    return contents;
}

// Makes the folders of ARelative below ABase, one by one, refusing any that
// exists as a link or a file: nothing is written through a link off the
// book folder.
void makeFolders(const QString &ABase, const QString &ARelative)
{
    QString path = ABase;
    for (const QString &part : ARelative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QByteArray name = encoded(path);
        struct stat info {};
        if (::lstat(name.constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                continue;
            throw ECopyError(QStringLiteral("Kunde inte skapa mappen %1: %2").arg(path, systemReason(ENOTDIR)));
        }
        if (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST)
            throw ECopyError(QStringLiteral("Kunde inte skapa mappen %1: %2").arg(path, systemReason(errno)));
    }
}

// The files written but not yet known to be on the card, and the progress
// reports held back until they are. A file is reported as started only once
// the data of every file before it has been written to the card, so a
// listener that counts a file when the next one starts never counts bytes
// still in the cache.
//
// Each finished file's writeback starts at once, so the card keeps writing
// while the next file is unpacked. The files are waited for in batches:
// when 64 MiB (or a second's worth) have been written since the last wait,
// the batch before is waited for, by then mostly written; the newest batch
// stays in flight, so the unpacking never stops to let the card catch up
// and never runs more than two batches ahead of it. At the book's end every
// file is waited for. Waiting for a file's data asks no flush of the whole
// file system or of the device's cache (each of which can cost more than
// the writing); the copy run flushes the card once at its end.
class TCardWriter
{
public:
    explicit TCardWriter(const TUnpackProgress &AProgress)
        : FProgress(AProgress)
        , FBatchStart(std::chrono::steady_clock::now())
    {
    }
    ~TCardWriter()
    {
        for (const TPending &pending : FPending)
            ::close(pending.fd);
    }
    TCardWriter(const TCardWriter &) = delete;
    TCardWriter &operator=(const TCardWriter &) = delete;

    // A new file is about to be written.
    void Starting(const QString &AFileName)
    {
        FUnreported.append(AFileName);
        reportConfirmed();
    }

    // Bytes of the file being written; keeps a window alive meanwhile.
    void Written(std::int64_t ABytes)
    {
        if (FProgress && !FLastReported.isEmpty())
            FProgress(FLastReported, ABytes);
    }

    // A file is written: its writeback starts now; it is waited for with
    // the batch after its own.
    void Finished(int AFd, const QByteArray &AName, std::int64_t ASize)
    {
        ::sync_file_range(AFd, 0, 0, SYNC_FILE_RANGE_WRITE);
        FPending.push_back({AFd, AName});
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
        int fd;
        QByteArray name;
    };

    // Waits for the oldest ACount pending files. A file whose data could not
    // be written is removed, with the ones not yet waited for, and
    // ECopyError raised.
    void confirm(size_t ACount)
    {
        for (size_t i = 0; i < ACount; ++i) {
            const TPending pending = FPending.front();
            int error = ::sync_file_range(pending.fd, 0, 0,
                                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE
                                              | SYNC_FILE_RANGE_WAIT_AFTER)
                                == 0
                            ? 0
                            : errno;
            if (::close(pending.fd) != 0 && error == 0)
                error = errno;
            FPending.erase(FPending.begin());
            if (error != 0) {
                ::unlink(pending.name.constData());
                for (const TPending &rest : FPending) {
                    ::close(rest.fd);
                    ::unlink(rest.name.constData());
                }
                FPending.clear();
                throw ECopyError(QStringLiteral("Kunde inte skriva filen %1: %2")
                                     .arg(QFile::decodeName(pending.name), systemReason(error)));
            }
            ++FConfirmed;
        }
        FInFlight -= std::min(FInFlight, ACount);
        reportConfirmed();
    }

    // Reports the start of every file whose predecessors are confirmed.
    void reportConfirmed()
    {
        const qsizetype reportable = qsizetype(FConfirmed) + 1 - FReported;
        for (qsizetype i = 0; i < reportable && !FUnreported.isEmpty(); ++i) {
            FLastReported = FUnreported.takeFirst();
            ++FReported;
            if (FProgress)
                FProgress(FLastReported, 0);
        }
    }

    const TUnpackProgress &FProgress;
    std::vector<TPending> FPending;  // oldest first
    size_t FInFlight = 0;            // the oldest pending files: the batch before the newest
    std::int64_t FBatchBytes = 0;
    std::chrono::steady_clock::time_point FBatchStart;
    std::int64_t FConfirmed = 0;     // files on the card
    qsizetype FReported = 0;         // files whose start was reported
    QStringList FUnreported;
    QString FLastReported;
};

// Writes one entry to AFileName and hands the file to AWriter; on any
// failure removes the file and raises.
void writeEntry(zip_t *AArchive, const TBookEntry &AEntry, const QString &AFileName, const QString &AZipFile,
                std::vector<char> &ABuffer, TCardWriter &AWriter)
{
    const QByteArray name = encoded(AFileName);
    TFileHandle out(::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (out.get() < 0)
        throw ECopyError(QStringLiteral("Kunde inte skapa filen %1: %2").arg(AFileName, systemReason(errno)));

    const auto fail = [&](const QString &AMessage) {
        out.close();
        ::unlink(name.constData());
        return ECopyError(AMessage);
    };

    TEntryFile in(zip_fopen_index(AArchive, zip_uint64_t(AEntry.index), 0));
    if (!in)
        throw fail(QStringLiteral("Kunde inte läsa %1 i boken %2: %3")
                       .arg(AEntry.name, bookName(AZipFile), QString::fromUtf8(zip_strerror(AArchive))));

    std::int64_t written = 0;
    std::int64_t flushedTo = 0;
    std::int64_t reportedAt = 0;
    for (;;) {
        // The CRC is checked by the read that reaches the entry's end: bytes
        // already written are worthless when it fails.
        const zip_int64_t got = zip_fread(in.get(), ABuffer.data(), zip_uint64_t(ABuffer.size()));
        if (got < 0) {
            zip_error_t *error = zip_file_get_error(in.get());
            const QString reason = zip_error_code_zip(error) == ZIP_ER_CRC
                                       ? QStringLiteral("kontrollsumman (CRC) stämmer inte")
                                       : QString::fromUtf8(zip_error_strerror(error));
            throw fail(QStringLiteral("Kunde inte packa upp %1 i boken %2: %3")
                           .arg(AEntry.name, bookName(AZipFile), reason));
        }
        if (got == 0)
            break;
        for (zip_int64_t done = 0; done < got;) {
            const ssize_t n = ::write(out.get(), ABuffer.data() + done, size_t(got - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw fail(QStringLiteral("Kunde inte skriva filen %1: %2").arg(AFileName, systemReason(errno)));
            }
            done += n;
        }
        written += got;
        if (written - flushedTo >= kWriteBehind) {
            ::sync_file_range(out.get(), flushedTo, written - flushedTo, SYNC_FILE_RANGE_WRITE);
            flushedTo = written;
        }
        if (written - reportedAt >= kReportEvery) {
            reportedAt = written;
            AWriter.Written(written);
        }
    }
    AWriter.Finished(out.release(), name, written);
}

} // namespace

TBookContents ReadBookContents(const QString &AZipFile)
{
    const TArchive archive = openArchive(AZipFile);
    return readContents(archive.get(), AZipFile);
}

void UnpackBook(const QString &AZipFile, const QString &AFolderPath, const TUnpackProgress &AProgress)
{
    const TArchive archive = openArchive(AZipFile);
    const TBookContents contents = readContents(archive.get(), AZipFile);

    QString folder = AFolderPath;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    std::error_code error;
    fs::create_directories(fs::path(encoded(folder).toStdString()), error);
    if (error)
        throw ECopyError(QStringLiteral("Kunde inte skapa mappen %1: %2")
                             .arg(folder, QString::fromStdString(error.message())));

    std::vector<char> buffer(kBufferSize);
    TCardWriter writer(AProgress);
    for (const TBookEntry &entry : contents.entries) {
        if (entry.directory) {
            makeFolders(folder, entry.relativePath);
            continue;
        }
        const qsizetype slash = entry.relativePath.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            makeFolders(folder, entry.relativePath.left(slash));
        const QString fileName = folder + QLatin1Char('/') + entry.relativePath;
        writer.Starting(fileName);
        writeEntry(archive.get(), entry, fileName, AZipFile, buffer, writer);
    }
    writer.ConfirmAll();
}

bool RemoveBookFolder(const QString &AFolderPath)
{
    try {
        if (AFolderPath.isEmpty() || !IsOnRemovableDrive(AFolderPath))
            return false;
        std::error_code error;
        fs::remove_all(fs::path(encoded(AFolderPath).toStdString()), error);
        return !error;
    } catch (const std::exception &) {
        return false;
    }
}
