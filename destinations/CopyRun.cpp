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
#include "CardRoom.h"
#include "CardRun.h"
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
#include <QScopeGuard>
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

QString TCopyRun::ReplaceFirstQuestion()
{
    return tr("Minneskortet %1 har inte plats för både den gamla och den nya kopian av %2. Den gamla kopian "
              "raderas därför innan den nya skrivs, och om kortet tas ut under tiden finns ingen kopia av boken "
              "kvar på kortet (bokfilen finns kvar i nedladdningsmappen). Vill du fortsätta?");
}

TCardRuns::TCardRuns() = default;

TCardRuns::~TCardRuns() = default;

const TCardRun &TCardRuns::For(const QString &ADestination) const
{
    const auto drive = DestinationDriveOf(TrUtils::IncludeTrailingSlash(ADestination));
    const auto found = drive ? byRoot.find(drive->root) : byRoot.end();
    if (found == byRoot.end())
        throw ECopyError(TCardRun::CardChangedMessage().arg(ADestination));
    return *found->second;
}

void TCardRuns::Release()
{
    for (auto &[root, run] : byRoot)
        run->Release();
}

namespace {

// The space on the card at ARoot, as the run holding it counts it.
platform::DriveSpace spaceOf(const TCopyPlan &APlan, const QString &ARoot)
{
    if (APlan.cards) {
        const auto found = APlan.cards->byRoot.find(ARoot);
        if (found != APlan.cards->byRoot.end())
            return found->second->Space();
    }
    return platform::GetDriveSpace(ARoot.toStdString());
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
    // Copying is ruled out because the destructor of each copy would hide the panel, the first of
    // them while the run still goes on.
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
    // The raw list is counted. With two cards the standard search adds an empty entry for all of
    // them, so the size is then 3, not 2.
    if (drives.size() != 1)
        throw EDestinationRefused(GoRefusal());
    doExtractBooks(drives, true);
}

bool TCopyRun::doExtractBooks(const QStringList &ADestinations, bool ADeleteSources)
{
    if (FHost.IsCopyRunning())
        return false;
    const IrLogTracerPtr trace = Logger()->Trace(FCaller, QStringLiteral("doExtractBooks"),
                                                 {ADestinations.join(QStringLiteral(", "))}, TrLogLevel::Debug);
    std::optional<TCopyPlan> plan = Prepare(ADestinations, ADeleteSources);
    if (!plan)
        return false;
    // The phases share the plan, whichever thread runs them and however
    // long after this returns.
    const auto shared = std::make_shared<const TCopyPlan>(std::move(*plan));
    FHost.StartInBackground(
        *shared, [this, shared] { Execute(*shared); }, [this, shared] { Finish(*shared); });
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
                book.folderEntries.append(entry.relativePath);
            } else {
                book.fileSizes.push_back(entry.size);
                book.relativePaths.append(entry.relativePath);
            }
        }
    }
    // The cards are taken (and what killed runs left on them cleaned)
    // before their room is counted, and only once every other check passed.
    if (!plan.books.empty() && !plan.destinations.isEmpty())
        cardRooms(plan);
    takeCards(plan);
    CheckPlan(plan);
    for (const auto &[root, room] : cardRooms(plan)) {
        if (room.replaced.isEmpty())
            continue;
        const platform::DriveSpace space = spaceOf(plan, root);
        if (space.available >= 0 && room.needed > space.available + room.freedByErase
            && FQuestions.Ask(ReplaceFirstQuestion().arg(root, room.replaced.join(QStringLiteral(", "))),
                              TQuestionButtons::YesNo)
                   != TQuestionAnswer::Yes)
            return std::nullopt;
    }
    return plan;
}

void TCopyRun::takeCards(TCopyPlan &APlan) const
{
    APlan.cards = std::make_shared<TCardRuns>();
    if (!APlan.erase && APlan.books.empty())
        return;
    for (const QString &destination : APlan.destinations) {
        const auto drive = DestinationDriveOf(TrUtils::IncludeTrailingSlash(destination));
        // What is not a card is refused by the checks that follow.
        if (!drive || !drive->removable || APlan.cards->byRoot.count(drive->root))
            continue;
        APlan.cards->byRoot.emplace(drive->root, std::make_unique<TCardRun>(drive->root));
    }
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

    for (const auto &[root, card] : cardRooms(APlan)) {
        const platform::DriveSpace space = spaceOf(APlan, root);
        // A file system that does not tell its free space cannot be checked
        // (the run says so in the log and the progress).
        if (space.available < 0)
            continue;
        const std::int64_t free = space.available + card.freedByErase + card.freedByReplacing;
        if (card.needed > free)
            throw EDestinationRefused(
                NoRoomMessage().arg(root, TrUtils::NiceSize(card.needed), TrUtils::NiceSize(free)));
    }
}

std::map<QString, TCopyRun::TCardRoom> TCopyRun::cardRooms(const TCopyPlan &APlan) const
{
    // Room per drive: two destinations on one card share its space.
    std::map<QString, TCardRoom> cards;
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

        const bool first = !cards.count(drive->root);
        TCardRoom &card = cards[drive->root];
        card.root = drive->root;
        const std::int64_t cluster = std::max<std::int64_t>(QStorageInfo(destination).blockSize(), 1);
        if (first)
            card.needed += RunRoom(drive->fileSystem, cluster);
        if (APlan.erase)
            card.freedByErase += TCardHousekeeping::SpaceFreedByErase(destination);

        const std::int64_t maxFile = platform::MaxFileSize(drive->fileSystem.toStdString());
        for (const TCopyBook &book : APlan.books) {
            if (maxFile >= 0 && book.largestFile > maxFile)
                throw EDestinationRefused(FileTooLargeMessage().arg(book.largestFileName,
                                                                    QFileInfo(book.fileName).fileName(), destination,
                                                                    TrUtils::NiceSize(maxFile)));
            const QString folder = book.folderPaths.at(d);
            card.needed += BookRoom(QFileInfo(folder).fileName(), book.relativePaths, book.fileSizes,
                                    book.folderEntries, drive->fileSystem, cluster);
            // A copy of the book already there is replaced as a whole (and
            // removed first when the card has no room for both).
            if (!APlan.erase) {
                const std::int64_t existing = BookFolderSize(folder);
                card.freedByReplacing += existing;
                if (existing > 0)
                    card.replaced.append(QFileInfo(book.fileName).fileName());
            }
        }
    }
    return cards;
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

    // The cards stay taken until the run is over, and are given up before
    // they are ejected (an open folder keeps a card from being unmounted).
    std::shared_ptr<TCardRuns> cards = APlan.cards;
    if (!cards) {
        TCopyPlan taken = APlan;
        takeCards(taken);
        cards = taken.cards;
    }
    const auto release = qScopeGuard([&cards] { cards->Release(); });
    for (const auto &[root, run] : cards->byRoot) {
        if (run->Space().available < 0) {
            const QString message = TCardRun::NoSizeMessage().arg(root);
            Logger()->Warning(FCaller, QStringLiteral("%s"), {message});
            FProgress.Notice(message);
            FProgress.ProcessMessages();
        }
    }

    if (APlan.erase) {
        for (const QString &destination : APlan.destinations)
            FHousekeeping.doEraseDestination(destination, cards->For(destination));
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
        for (qsizetype d = 0; d < book.folderPaths.size(); ++d) {
            const QString &folder = book.folderPaths.at(d);
            const TCardRun &run = cards->For(APlan.destinations.value(d, folder));
            run.CheckCard();
            Logger()->Information(FCaller, QStringLiteral("Expanding zip %s to %s"), {bookFileName, folder});
            doExtractToDestination(book.fileName, folder, &run);
        }
        FProgress.BookDone(++booksDone, bookCount);
    }

    // Every card holds its books before any book file goes: a flush that
    // fails, or a card gone or replaced, stops the run with the book files
    // kept.
    const bool wroteToCards = APlan.erase || !APlan.books.empty();
    for (const auto &[root, run] : cards->byRoot) {
        try {
            run->Flush();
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
        for (const auto &[root, run] : cards->byRoot)
            run->CheckCard();
    }
    // The cards are tidied before the first book file goes: a run cut off
    // while it deletes them leaves no staging behind, which a later run
    // with no books left to copy would never clean.
    cards->Release();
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
    FCatalogue.doRemoveNonExistingBooksFromDataSet();
    FNotifier.doShowNotification(DoneTitle, DoneMessage());
}

void TCopyRun::doExtractToDestination(const QString &AZipFile, const QString &ADestinationPath, const TCardRun *ARun)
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
    if (ARun)
        UnpackBook(AZipFile, ADestinationPath, *ARun, events);
    else
        UnpackBook(AZipFile, ADestinationPath, events);
    FDestinations.MarkNeedToEjectCard(ADestinationPath);
}

void TCopyRun::OnExtractionProgress(const QString &AFileName, std::int64_t ABytesWritten)
{
    Q_UNUSED(ABytesWritten);
    // An empty name clears the panel's file line but keeps the last real name, so
    // LastExtractedFile still tells how far the run came.
    if (!IsEmpty(AFileName))
        FLastExtractedFile = AFileName;
    FProgress.SetFileName(AFileName);
    FProgress.ProcessMessages();
}

void TCopyRun::OnFileOnCard(const QString &AFileName, std::int64_t ASize)
{
    Q_UNUSED(AFileName);
    // Counts whole files, once per destination, matching the multiplied maximum: files of 10 and
    // 30 MB on two cards move the position through 10, 40, 50 and 80 MB.
    FPosition += ASize;
    FProgress.SetProgress(FPosition, FMaximum);
}
