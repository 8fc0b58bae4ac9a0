#include "CopyRun.h"

#include "rPaths.h"
#include "BookCatalogue.h"
#include "BookMarks.h"
#include "BookTable.h"
#include "BookUnpacker.h"
#include "CardFiles.h"
#include "CardFolders.h"
#include "CardStaging.h"
#include "CardLayout.h"
#include "DestinationChecks.h"
#include "DestinationErrors.h"
#include "Drives.h"
#include "Settings.h"

#include "rDatasetHelpers.h"
#include "rLogger.h"
#include "rTypesHelpers.h"
#include "rUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <filesystem>
#include <map>
#include <utility>
#include <system_error>

QString TCopyRun::EraseQuestion()
{
    return tr("Vill du tömma minneskortet innan kopieringen startar?");
}

QString TCopyRun::CopyHereQuestion()
{
    return tr("Vill du kopiera alla böcker hit? Bokfilerna kommer inte raderas från nedladdningsmappen.");
}

QString TCopyRun::GoRefusal()
{
    return tr("Implicit start kräver exakt en destination");
}

QString TCopyRun::ErasingStep()
{
    return tr("Tömmer minneskort");
}

QString TCopyRun::CheckingStep()
{
    return tr("Kontrollerar att %1 går att läsa från minneskortet");
}

const QString TCopyRun::DoneTitle = QStringLiteral("Tellmo Vuzoruzize");
QString TCopyRun::DoneMessage()
{
    return tr("Alla böcker har kopierats");
}

QString TCopyRun::NoRoomMessage()
{
    return tr("Böckerna får inte plats på minneskortet %1: de behöver %2 men bara %3 är ledigt.");
}

QString TCopyRun::SameFolderMessage()
{
    return tr("Boken %1 skulle hamna i samma mapp, %2, som en annan bok i samma kopiering.");
}

QString TCopyRun::FileTooLargeMessage()
{
    return tr("Filen %1 i boken %2 är för stor för minneskortet %3, som rymmer högst %4 per fil.");
}

namespace {

std::int64_t roundUp(std::int64_t ASize, std::int64_t AUnit)
{
    return AUnit <= 1 ? ASize : (ASize + AUnit - 1) / AUnit * AUnit;
}

// The progress panel is hidden when a run ends, also on error.
class TProgressShown
{
public:
    explicit TProgressShown(ICopyProgress &AProgress)
        : FProgress(AProgress)
    {
        FProgress.ShowProgress(true);
    }
    ~TProgressShown() { FProgress.ShowProgress(false); }
    TProgressShown(const TProgressShown &) = delete;
    TProgressShown &operator=(const TProgressShown &) = delete;

private:
    ICopyProgress &FProgress;
};

} // namespace

TCopyRun::TCopyRun(TBookTable &ATable, TBookCatalogue &ACatalogue, const TSettings &ASettings,
                   TDestinationList &ADestinations, ICopyRunHost &AHost, IQuestions &AQuestions,
                   ICopyProgress &AProgress, INotifier &ANotifier, const TrCaller &ACaller)
    : FTable(ATable)
    , FCatalogue(ACatalogue)
    , FSettings(ASettings)
    , FDestinations(ADestinations)
    , FHost(AHost)
    , FQuestions(AQuestions)
    , FProgress(AProgress)
    , FNotifier(ANotifier)
    , FCaller(ACaller)
    , FHousekeeping(ANotifier, ACaller)
{
}

void TCopyRun::doGo()
{
    const IrLogTracerPtr trace = Logger()->Trace(FCaller, QStringLiteral("doGo"));
    const QStringList drives = FDestinations.DestinationDrives();
    if (drives.size() != 1)
        throw EDestinationRefused(GoRefusal());
    doExtractBooks(drives, true);
}

bool TCopyRun::doExtractBooks(const QStringList &ADestinations, bool ADeleteSources)
{
    const IrLogTracerPtr trace = Logger()->Trace(FCaller, QStringLiteral("doExtractBooks"),
                                                 {ADestinations.join(QStringLiteral(", "))}, TrLogLevel::Debug);
    const std::optional<TCopyPlan> plan = Prepare(ADestinations, ADeleteSources);
    if (!plan)
        return false;
    Execute(*plan);
    Finish(*plan);
    return true;
}

std::optional<TCopyPlan> TCopyRun::Prepare(const QStringList &ADestinations, bool ADeleteSources)
{
    const TQuestionAnswer answer = FQuestions.Ask(EraseQuestion(), TQuestionButtons::YesNoCancel);
    if (answer == TQuestionAnswer::Cancel)
        return std::nullopt;

    FStop = false;
    TCopyPlan plan;
    plan.erase = answer == TQuestionAnswer::Yes;
    plan.deleteSources = ADeleteSources;
    plan.eject = ADeleteSources && FSettings.FAutoEject;
    for (const QString &destination : ADestinations) {
        if (!IsEmpty(destination))
            plan.destinations.append(destination);
    }

    FLastExtractedFile.clear();
    FPosition = 0;
    FMaximum = 0;
    // Every book counts in the maximum, taken or not.
    for (const TBookRecord &row : FTable.Rows())
        plan.maximum += row.contentSize;
    plan.maximum *= plan.destinations.size();

    FTable.SortByOrder();
    const bool anySelected = FHost.GridSelectedCount() > 0;
    const QString focusedId = FHost.FocusedBookId();
    int order = 0;
    TDatasetHelper::ForEach(FTable, [&](TBookTable &ATable) {
        const TBookRecord &row = ATable.Current();
        const bool taken = anySelected ? row.selected : (!focusedId.isEmpty() && Equals(row.id, focusedId, true));
        if (!taken)
            return;
        TCopyBook book;
        book.id = row.id;
        book.fileName = row.filename;
        QString prefix;
        if (FSettings.FUseCustomSorting)
            prefix = OrderPrefix(++order);
        for (const QString &destination : plan.destinations)
            book.folderPaths.append(BookFolderPath(destination, prefix, ArchiveName(row.filename), row.id));
        plan.books.push_back(std::move(book));
    });

    // What each book holds is read, and its names checked, before the
    // cards are touched: a book that cannot be unpacked stops the run here.
    for (TCopyBook &book : plan.books) {
        const TBookContents contents = ReadBookContents(book.fileName);
        book.size = contents.totalSize;
        book.largestFile = contents.largestFile;
        book.largestFileName = contents.largestFileName;
        book.folders = 1;
        for (const TBookEntry &entry : contents.entries) {
            if (entry.directory) {
                ++book.folders;
            } else {
                book.fileSizes.push_back(entry.size);
                book.relativePaths.append(entry.relativePath);
            }
        }
    }
    CheckPlan(plan);
    return plan;
}

void TCopyRun::CheckPlan(const TCopyPlan &APlan) const
{
    if (APlan.erase) {
        for (const QString &destination : APlan.destinations)
            TCardHousekeeping::CheckErasable(destination);
    }
    if (APlan.books.empty())
        return;
    if (APlan.destinations.isEmpty())
        throw EDestinationRefused(TCardHousekeeping::NoDestinationMessage());

    // Room per drive: two destinations on one card share its space.
    struct TCard
    {
        QString root;
        QString fileSystem;
        std::int64_t needed = 0;
        std::int64_t freed = 0;
    };
    std::map<QString, TCard> cards;
    for (qsizetype d = 0; d < APlan.destinations.size(); ++d) {
        const QString &destination = APlan.destinations.at(d);
        const auto drive = DestinationDriveOf(TrUtils::IncludeTrailingSlash(destination));
        if (!drive || !drive->removable)
            throw EDestinationRefused(TCardHousekeeping::NotACardMessage());
        // Nothing on the way is a link, and no two books meet in one folder.
        QStringList bookFolders;
        QSet<QString> seen;
        for (const TCopyBook &book : APlan.books) {
            const QString name = QFileInfo(book.folderPaths.at(d)).fileName();
            if (seen.contains(name.toCaseFolded()))
                throw EDestinationRefused(SameFolderMessage().arg(QFileInfo(book.fileName).fileName(), name));
            seen.insert(name.toCaseFolded());
            bookFolders.append(name);
        }
        CheckCardFolders(destination, APlan.erase ? NEEDED_FOLDERS : QStringList(), bookFolders);

        TCard &card = cards[drive->root];
        card.root = drive->root;
        card.fileSystem = drive->fileSystem;
        const std::int64_t cluster = std::max<std::int64_t>(QStorageInfo(destination).blockSize(), 1);
        if (APlan.erase)
            card.freed += TCardHousekeeping::SpaceFreedByErase(destination);

        const std::int64_t maxFile = platform::MaxFileSize(drive->fileSystem.toStdString());
        for (const TCopyBook &book : APlan.books) {
            if (maxFile >= 0 && book.largestFile > maxFile)
                throw EDestinationRefused(FileTooLargeMessage().arg(book.largestFileName,
                                                                  QFileInfo(book.fileName).fileName(),
                                                                  destination, TrUtils::NiceSize(maxFile)));
            const QString folder = book.folderPaths.at(d);
            card.needed += std::int64_t(book.folders) * cluster;
            for (const std::int64_t size : book.fileSizes)
                card.needed += roundUp(size, cluster);
            // A copy of the book already there is replaced as a whole (and
            // removed first when the card has no room for both).
            if (!APlan.erase)
                card.freed += BookFolderSize(folder);
        }
    }
    for (const auto &[root, card] : cards) {
        const platform::DriveSpace space = platform::GetDriveSpace(root.toStdString());
        // A file system that does not tell its free space cannot be checked.
        if (space.available < 0)
            continue;
        if (card.needed > space.available + card.freed)
            throw EDestinationRefused(NoRoomMessage().arg(root, TrUtils::NiceSize(card.needed),
                                                        TrUtils::NiceSize(space.available + card.freed)));
    }
}

void TCopyRun::Execute(const TCopyPlan &APlan)
{
    FLastExtractedFile.clear();
    FPosition = 0;
    FMaximum = APlan.maximum;
    FProgress.SetProgress(FPosition, FMaximum);

    const TProgressShown shown(FProgress);
    FProgress.SetStep(ErasingStep());
    FProgress.SetFileName(QString());
    FProgress.ProcessMessages();

    // What a run that ended early left in the staging folders goes first
    // (a copy moved aside back into place when its replacement never came).
    if (APlan.erase || !APlan.books.empty()) {
        for (const QString &destination : APlan.destinations)
            CleanStaging(TrUtils::IncludeTrailingSlash(destination), DESTINATION_FOLDER);
    }
    if (APlan.erase) {
        for (const QString &destination : APlan.destinations)
            FHousekeeping.doEraseDestination(destination);
    }

    const int bookCount = int(APlan.books.size());
    int booksDone = 0;
    for (const TCopyBook &book : APlan.books) {
        if (stopRequested())
            throw ECopyStopped();
        const QString bookFileName = QFileInfo(book.fileName).fileName();
        FProgress.SetStep(bookFileName);
        FCheckShown = false;
        FProgress.SetFileName(QString());
        FProgress.ProcessMessages();
        for (const QString &folder : book.folderPaths) {
            Logger()->Information(FCaller, QStringLiteral("Expanding zip %s to %s"), {bookFileName, folder});
            doExtractToDestination(book.fileName, folder);
        }
        FProgress.BookDone(++booksDone, bookCount);
    }

    // Every card holds its books before any book file goes: a flush that
    // fails stops the run with the book files kept.
    const bool wroteToCards = APlan.erase || !APlan.books.empty();
    for (const QString &destination : APlan.destinations) {
        try {
            FHousekeeping.doFlushDrive(destination);
        } catch (const ECopyError &) {
            if (wroteToCards)
                throw;
        }
    }

    // A stop asked for during the last book finds no next file to stop
    // before; it still keeps every book file.
    if (APlan.deleteSources && stopRequested())
        throw ECopyStopped();

    if (APlan.deleteSources) {
        for (const TCopyBook &book : APlan.books) {
            std::error_code error;
            std::filesystem::remove(ToFilePath(book.fileName), error);
            if (error)
                throw EFileDeleteError(error.message());
        }
    }

    if (APlan.eject) {
        for (const QString &destination : APlan.destinations)
            FHousekeeping.doEjectDrive(destination);
    }
}

void TCopyRun::Finish(const TCopyPlan &APlan)
{
    Q_UNUSED(APlan);
    FCatalogue.doRemoveNonExistsingBooksFromDataSet();
    FNotifier.doShowNotification(DoneTitle, DoneMessage());
}

void TCopyRun::doExtractToDestination(const QString &AZipFile, const QString &ADestinationPath)
{
    const IrLogTracerPtr trace = Logger()->Trace(FCaller, QStringLiteral("doExtractToDestination"),
                                                 {AZipFile, ADestinationPath}, TrLogLevel::Debug);
    if (IsEmpty(ADestinationPath))
        throw EDestinationRefused(TCardHousekeeping::NoDestinationMessage());
    if (!IsOnRemovableDrive(ADestinationPath))
        throw EDestinationRefused(TCardHousekeeping::NotACardMessage());
    const QString bookFileName = QFileInfo(AZipFile).fileName();
    TUnpackEvents events;
    events.writing = [this, &bookFileName](const QString &AFileName) {
        if (stopRequested())
            FStop = true;
        // The next card of the same book: its step again after a read-back.
        if (std::exchange(FCheckShown, false))
            FProgress.SetStep(bookFileName);
        OnExtractionProgress(AFileName, 0);
    };
    // Once in place, the book is read back before its book file may go.
    events.checking = [this, &bookFileName](const QString &) {
        if (!std::exchange(FCheckShown, true)) {
            FProgress.SetStep(CheckingStep().arg(bookFileName));
            FProgress.SetFileName(QString());
        }
        FProgress.ProcessMessages();
    };
    events.onCard = [this](const QString &AFileName, std::int64_t ASize) { OnFileOnCard(AFileName, ASize); };
    events.keepAlive = [this] {
        if (stopRequested())
            FStop = true;
        FProgress.ProcessMessages();
    };
    // The unpacking looks at one flag: the run's own, raised from the
    // outside flag by the check before each book and by keepAlive.
    events.stop = &FStop;
    // A book that fails leaves nothing of its new copy on the card; an
    // earlier copy of it stays as it was.
    UnpackBook(AZipFile, ADestinationPath, events);
    FDestinations.MarkNeedToEjectCard(ADestinationPath);
}

void TCopyRun::OnExtractionProgress(const QString &AFileName, std::int64_t ABytesWritten)
{
    Q_UNUSED(ABytesWritten);
    if (!IsEmpty(AFileName))
        FLastExtractedFile = AFileName;
    FProgress.SetFileName(AFileName);
    FProgress.ProcessMessages();
}

void TCopyRun::OnFileOnCard(const QString &AFileName, std::int64_t ASize)
{
    Q_UNUSED(AFileName);
    FPosition += ASize;
    FProgress.SetProgress(FPosition, FMaximum);
}
