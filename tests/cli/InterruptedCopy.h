// What the tests of a tellmo-cli copy cut short share, on every system:
// the program running as a child whose progress is read as it comes, so
// that a test can end it at a chosen file or at a chosen state of the card;
// a card (TTestCard) that holds earlier copies of books whose changed
// editions wait in the download folder; and the checks that every book on
// the card is one of its copies, whole, byte for byte.
#pragma once

#include "BookGenerator.h"
#include "CliProgram.h"
#include "TestCard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <zip.h>

#include <functional>
#include <memory>

namespace interrupted {

// A book's files by path relative to the book folder, with their bytes;
// folders end in '/' and hold nothing.
using TFiles = QMap<QString, QByteArray>;

inline TFiles FolderFiles(const QString &AFolder)
{
    TFiles files;
    for (const QString &path : CardTree(AFolder)) {
        if (path.endsWith(QLatin1Char('/'))) {
            files.insert(path, QByteArray());
            continue;
        }
        QFile file(AFolder + QLatin1Char('/') + path);
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// What an archive holds, read with libzip: what a complete copy of the
// book on the card must hold.
inline TFiles ZipFiles(const QString &AZipPath)
{
    struct TDiscard
    {
        void operator()(zip_t *AArchive) const { zip_discard(AArchive); }
    };
    struct TClose
    {
        void operator()(zip_file_t *AFile) const { zip_fclose(AFile); }
    };
    TFiles files;
    int error = 0;
    const std::unique_ptr<zip_t, TDiscard> archive(
        zip_open(QFile::encodeName(AZipPath).constData(), ZIP_RDONLY, &error));
    if (!archive)
        return {{QStringLiteral("<unreadable archive>"), AZipPath.toUtf8()}};
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat);
        const QString name = QString::fromUtf8(stat.name);
        // The folders on the way, as the card holds them.
        for (qsizetype slash = name.indexOf('/'); slash >= 0 && slash + 1 < name.size();
             slash = name.indexOf('/', slash + 1))
            files.insert(name.left(slash + 1), QByteArray());
        if (name.endsWith('/')) {
            files.insert(name, QByteArray());
            continue;
        }
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        const std::unique_ptr<zip_file_t, TClose> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file || zip_fread(file.get(), data.data(), stat.size) != zip_int64_t(stat.size))
            data = "<unreadable entry>";
        files.insert(name, data);
    }
    return files;
}

// Where two versions of a book differ, for a failure message.
inline QString FirstDifference(const TFiles &AActual, const TFiles &AExpected)
{
    if (AActual.keys() != AExpected.keys())
        return QStringLiteral("files %1, expected %2")
            .arg(AActual.keys().join(QStringLiteral(", ")), AExpected.keys().join(QStringLiteral(", ")));
    for (auto it = AActual.cbegin(); it != AActual.cend(); ++it) {
        if (it.value() != AExpected.value(it.key()))
            return QStringLiteral("%1 differs (%2 bytes, expected %3)")
                .arg(it.key())
                .arg(it.value().size())
                .arg(AExpected.value(it.key()).size());
    }
    return QString();
}

// tellmo-cli copy running as a child, its progress on standard error read
// line by line as it comes.
class TWatchedCopy
{
public:
    explicit TWatchedCopy(const QStringList &AArgs)
    {
        FProcess.setReadChannel(QProcess::StandardError);
        FProcess.start(testsupport::CliProgram(), AArgs);
        FProcess.waitForStarted();
    }
    ~TWatchedCopy()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    TWatchedCopy(const TWatchedCopy &) = delete;
    TWatchedCopy &operator=(const TWatchedCopy &) = delete;

    // Reads the progress until AReached holds, asking after every line and
    // while no line comes; false when the program ended first.
    bool waitFor(const std::function<bool()> &AReached)
    {
        const QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            if (AReached())
                return true;
            if (FProcess.canReadLine()) {
                const QString line = testsupport::CliText(FProcess.readLine());
                FErr += line;
                // A file's line: "  <percent>% <path>"; steps are not indented.
                if (line.startsWith(QLatin1String("  ")) && line.contains(QLatin1String("% ")))
                    ++FFiles;
            } else if (FProcess.state() == QProcess::NotRunning) {
                return AReached();
            } else {
                FProcess.waitForReadyRead(1);
            }
        }
        return false;
    }

    // Until the line of the file number ACount (from 1) has come.
    bool waitForFile(int ACount)
    {
        return waitFor([this, ACount] { return FFiles >= ACount; });
    }

    bool running() const { return FProcess.state() == QProcess::Running; }
    qint64 processId() const { return FProcess.processId(); }

    // Ends the program at once, with no chance to tidy up: SIGKILL on
    // Linux, TerminateProcess on Windows.
    void kill()
    {
        if (running())
            FProcess.kill();
    }

    // Waits for the end: the exit code, or -2 when it was killed or crashed.
    int finish()
    {
        if (!FProcess.waitForFinished(120000))
            return -1;
        FErr += testsupport::CliText(FProcess.readAllStandardError());
        return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -2;
    }

    // Standard error as read so far, with '\n' line ends.
    const QString &err() const { return FErr; }

private:
    QProcess FProcess;
    QString FErr;
    int FFiles = 0;
};

// A card and a download folder for runs cut short: books A and C have an
// earlier complete copy on the card (from a finished run), then a changed
// edition of each (other title, more and bigger audio files, same
// identifier and archive name) and a new book B come to the download
// folder. Each book has 8 files; the audio makes the run last long enough
// to be cut at every stage.
class TReplacedBooks
{
public:
    struct TBook
    {
        QString zip;
        QString folder; // the book's folder under $VRDTB
        TFiles earlier; // empty: no earlier copy
        TFiles latest;
    };

    static constexpr int FilesPerBook = 8;
    // The audio file that only the latest editions have.
    static constexpr char LatestOnlyFile[] = "dtb_0003.mp3";

    TReplacedBooks()
    {
        FBooks = {{FDownloads.filePath(QStringLiteral("A.zip")), QStringLiteral("A - CAA"), {}, {}},
                  {FDownloads.filePath(QStringLiteral("B.zip")), QStringLiteral("B - CAB"), {}, {}},
                  {FDownloads.filePath(QStringLiteral("C.zip")), QStringLiteral("C - CAC"), {}, {}}};
        for (TBook &book : FBooks) {
            if (book.zip.endsWith(QLatin1String("B.zip")))
                continue;
            write(book, QStringLiteral("första upplagan"), 2, 700000);
            book.earlier = ZipFiles(book.zip);
        }
        QProcess process;
        const testsupport::TCliRun first = testsupport::RunCli({QStringLiteral("copy"), QStringLiteral("--folder"),
                                                                downloads(), QStringLiteral("--to"), root(),
                                                                QStringLiteral("--keep-archives")},
                                                               process, 120000);
        FReady = first.exitCode == 0;
        FSetupError = first.err;
        for (TBook &book : FBooks) {
            write(book, QStringLiteral("andra upplagan"), 3, 1500000);
            book.latest = ZipFiles(book.zip);
        }
    }

    bool ready() const { return FReady; }
    const QString &setupError() const { return FSetupError; }
    QString downloads() const { return FDownloads.path(); }
    QString root() const { return FCard.root(); }
    QString booksFolder() const { return root() + QStringLiteral("$VRDTB/"); }
    QString stagingFolder() const { return root() + QStringLiteral(".tellmo-staging"); }
    int totalFiles() const { return int(FBooks.size()) * FilesPerBook; }
    const QList<TBook> &books() const { return FBooks; }

    // How many books have their latest copy in place: a folder with the
    // file only the latest editions have can only have been moved there
    // whole.
    int booksInPlace() const
    {
        int count = 0;
        for (const TBook &book : FBooks)
            count += QFileInfo::exists(booksFolder() + book.folder + QLatin1Char('/') + LatestOnlyFile) ? 1 : 0;
        return count;
    }

    // Whether a run's folder in the staging folder has begun a new copy.
    bool newCopyBegun() const
    {
        const QDir staging(stagingFolder());
        for (const QString &run : staging.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (!QDir(staging.filePath(run) + QStringLiteral("/new"))
                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)
                     .isEmpty())
                return true;
        }
        return false;
    }

    // Empty when every folder in $VRDTB is one of the books and whole, its
    // earlier copy or its latest one byte for byte, and no earlier copy is
    // lost: a book without its folder is one that never had one, or one
    // whose earlier copy stands aside whole in a run's folder in the
    // staging folder (between the two renames that swap the copies).
    QString problemWithBooks() const
    {
        QStringList expected;
        for (const TBook &book : FBooks)
            expected << book.folder;
        const QDir books(booksFolder());
        for (const QString &name : books.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (!expected.contains(name))
                return QStringLiteral("a stray %1 in $VRDTB").arg(name);
        }
        for (const TBook &book : FBooks) {
            const QString folder = booksFolder() + book.folder;
            if (QFileInfo::exists(folder)) {
                const TFiles files = FolderFiles(folder);
                if (files != book.latest && (book.earlier.isEmpty() || files != book.earlier))
                    return QStringLiteral("%1 is incomplete: %2").arg(book.folder, FirstDifference(files, book.latest));
            } else if (!book.earlier.isEmpty() && !isAside(book)) {
                return QStringLiteral("the earlier copy of %1 is lost").arg(book.folder);
            }
        }
        return QString();
    }

    // Empty when every book the run never reached (its archive's name is
    // not among the steps in AProgress) is as it was before the run.
    QString problemWithUnreached(const QString &AProgress) const
    {
        const QStringList steps = AProgress.split(QLatin1Char('\n'));
        for (const TBook &book : FBooks) {
            if (steps.contains(QFileInfo(book.zip).fileName()))
                continue;
            if (FolderFiles(booksFolder() + book.folder) != book.earlier)
                return QStringLiteral("%1 changed, though the run never reached it").arg(book.folder);
        }
        return QString();
    }

    // Every book's file still in the download folder.
    bool allArchivesKept() const
    {
        for (const TBook &book : FBooks) {
            if (!QFileInfo::exists(book.zip))
                return false;
        }
        return true;
    }

    // Empty when each book's folder holds its latest copy.
    QString problemWithLatest() const
    {
        for (const TBook &book : FBooks) {
            const TFiles files = FolderFiles(booksFolder() + book.folder);
            if (files != book.latest)
                return QStringLiteral("%1: %2").arg(book.folder, FirstDifference(files, book.latest));
        }
        return QString();
    }

private:
    static void write(const TBook &ABook, const QString &AEdition, int AAudioFiles, qint64 AAudioSize)
    {
        testsupport::TBookSpec spec;
        spec.identifier = ABook.folder.section(QStringLiteral(" - "), 1);
        spec.title = ABook.folder.section(QStringLiteral(" - "), 0, 0) + QStringLiteral(", ") + AEdition;
        spec.audioFiles = AAudioFiles;
        spec.audioSize = AAudioSize;
        testsupport::WriteBook(ABook.zip, spec);
    }

    // Whether the earlier copy of ABook stands whole in "old" of a run's
    // folder (or of the staging folder itself, as earlier versions kept it).
    bool isAside(const TBook &ABook) const
    {
        const QDir staging(stagingFolder());
        QStringList places{staging.filePath(QStringLiteral("old/")) + ABook.folder};
        for (const QString &run : staging.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            places << staging.filePath(run) + QStringLiteral("/old/") + ABook.folder;
        for (const QString &place : places) {
            if (QFileInfo::exists(place) && FolderFiles(place) == ABook.earlier)
                return true;
        }
        return false;
    }

    TTestCard FCard;
    QTemporaryDir FDownloads;
    QList<TBook> FBooks;
    bool FReady = false;
    QString FSetupError;
};

} // namespace interrupted
