// The copy run: the marked books, in list order, unpacked onto one or more
// cards, each into a book folder of its own under "$VRDTB"; optionally the
// cards erased first; the book files removed from the download folder
// afterwards; every card flushed and, with auto-eject, ejected.
//
// A run has three phases:
//   Prepare  main thread: the erase question, which books, their folders,
//            the progress maximum, and the checks (every entry's name, room
//            on every card, the file-size limit) before anything changes;
//   Execute  any thread: erase, unpack, flush every card, delete the book
//            files, eject;
//   Finish   main thread: drop the rows of deleted book files and notify.
// doExtractBooks runs the three in that order: Prepare on the calling
// thread, then Execute and Finish where the host starts them (see
// ICopyRunHost::StartInBackground), by default on the calling thread; the
// progress interface's ProcessMessages keeps a window alive meanwhile.
//
// Threading: a window that keeps its main thread free runs Execute on a
// worker thread (Prepare before it and Finish after it on the main thread).
// Execute touches no Qt object and not the book table; it calls the
// progress interface and the notifier (a failed eject) on its own thread,
// so the window forwards those calls to its main thread, and it marks
// NeedToEjectCard through the destination list, which is thread-safe.
// Position() and LastExtractedFile() belong to the thread running Execute
// while it runs. One run at a time per TCopyRun: none starts while the host
// says one is running. The trace "doExtractBooks" is opened by doExtractBooks.
// The owner stops its book poll for the run and shows errors; nothing here
// catches them.
#pragma once

#include "CardHousekeeping.h"
#include "CopyProgress.h"
#include "DestinationList.h"
#include "Questions.h"
#include "Notifier.h"

#include "rLoggerTypes.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TBookTable;
class TCardRun;
class TBookCatalogue;
struct TSettings;

// One book of a run and where it goes.
struct TCopyBook
{
    QString id;
    QString fileName;                    // full path of the book file
    QStringList folderPaths;             // one book folder per destination, in order
    std::int64_t size = 0;               // bytes of its files unpacked (the central directory's sizes)
    std::vector<std::int64_t> fileSizes; // every file's size, for the room on a card
    QStringList relativePaths;           // every file's place in the book folder
    int folders = 0;                     // the folders it makes, the book folder included
    QStringList folderEntries;           // the archive's folder entries' places
    std::int64_t largestFile = 0;
    QString largestFileName;
};

// The cards a run holds, by drive root (see CardRun.h), from Prepare to
// the end of Execute.
struct TCardRuns
{
    std::map<QString, std::unique_ptr<TCardRun>> byRoot;
    TCardRuns();
    ~TCardRuns();
    // The run holding the card of ADestination (any path on it); raises
    // ECopyError when none does.
    const TCardRun &For(const QString &ADestination) const;
    void Release();
};

// Everything Prepare decided.
struct TCopyPlan
{
    QStringList destinations; // roots, in order
    bool erase = false;
    bool deleteSources = false;
    bool eject = false;               // deleteSources and auto-eject
    std::vector<TCopyBook> books;     // the books taken, in the order taken
    std::int64_t maximum = 0;         // the progress maximum
    std::shared_ptr<TCardRuns> cards; // taken by Prepare, given up by Execute
};

class TCopyRun
{
    Q_DECLARE_TR_FUNCTIONS(TCopyRun)

public:
    static QString EraseQuestion();        // "Vill du tömma minneskortet innan kopieringen startar?"
    static QString CopyHereQuestion();     // "Vill du kopiera alla böcker hit? ..."
    static QString GoRefusal();            // "Implicit start kräver exakt en destination"
    static QString ErasingStep();          // "Tömmer minneskort"
    static QString CheckingStep();         // "%1" book file: its book read back from the card
    static const QString DoneTitle;        // "Tellmo Vuzoruzize"
    static QString DoneMessage();          // "Alla böcker har kopierats"
    static QString NoRoomMessage();        // "%1" card, "%2" needed, "%3" free
    static QString FileTooLargeMessage();  // "%1" entry, "%2" book, "%3" card, "%4" limit
    static QString SameFolderMessage();    // "%1" book file, "%2" book folder
    static QString ReplaceFirstQuestion(); // "%1" card, "%2" the books

    // ACaller names the lines and traces (the main window passes itself).
    TCopyRun(TBookTable &ATable, TBookCatalogue &ACatalogue, const TSettings &ASettings,
             TDestinationList &ADestinations, ICopyRunHost &AHost, IQuestions &AQuestions, ICopyProgress &AProgress,
             INotifier &ANotifier, const TrCaller &ACaller = TrCaller());

    // The Go command: refuses with GoRefusal unless the drive list holds
    // exactly one entry, then copies onto it and removes the book files.
    void doGo();

    // One whole run: Prepare here, then Execute and Finish started by the
    // host. Returns false when a run is under way already or the erase
    // question was cancelled (nothing changed).
    bool doExtractBooks(const QStringList &ADestinations, bool ADeleteSources);

    // The phases of a run (see above). Prepare returns nothing on Cancel.
    std::optional<TCopyPlan> Prepare(const QStringList &ADestinations, bool ADeleteSources);
    void Execute(const TCopyPlan &APlan);
    void Finish(const TCopyPlan &APlan);

    // Unpacks one book file into one book folder: refuses an empty folder
    // path ("Målet är inte angivet") or one not on a card ("Målet är inte ett
    // minneskort"); on failure removes the half-written folder while the
    // card is there and raises. Marks the card's entries NeedToEjectCard.
    // ARun is the run holding the card; without one the card is taken for
    // this book alone.
    void doExtractToDestination(const QString &AZipFile, const QString &ADestinationPath,
                                const TCardRun *ARun = nullptr);

    // A file starts being written: the panel shows it (the full path it
    // will have in its book folder) and it becomes the last reported file.
    void OnExtractionProgress(const QString &AFileName, std::int64_t ABytesWritten);
    // A file's data is on the card: the bar counts its size.
    void OnFileOnCard(const QString &AFileName, std::int64_t ASize);

    // Asks a running Execute to stop before its next file (or, after the
    // last file, before the book files are deleted); it then raises
    // ECopyStopped with every book file kept. Any thread may call it.
    void RequestStop() { FStop = true; }
    // Execute also stops when *AStop becomes true (a flag that a signal
    // handler sets); nullptr for none.
    void SetStopFlag(const std::atomic<bool> *AStop) { FStopFlag = AStop; }

    // The progress of the current or last run.
    QString LastExtractedFile() const { return FLastExtractedFile; }
    std::int64_t Position() const { return FPosition; }
    std::int64_t Maximum() const { return FMaximum; }

    // The refusals of Prepare, without asking anything: every destination
    // a card, every book readable with safe names, room on every card and
    // no file above a card's file-size limit. Raises EDestinationRefused or
    // ECopyError; nothing is changed.
    void CheckPlan(const TCopyPlan &APlan) const;

private:
    // The room on each card (by drive root): needed, freed by the erase or
    // by earlier copies replaced, and the books whose earlier copy must go
    // before the new one is written.
    struct TCardRoom
    {
        QString root;
        std::int64_t needed = 0;
        std::int64_t freedByErase = 0;
        std::int64_t freedByReplacing = 0;
        QStringList replaced;
    };
    std::map<QString, TCardRoom> cardRooms(const TCopyPlan &APlan) const;
    void takeCards(TCopyPlan &APlan) const;

    TBookTable &FTable;
    TBookCatalogue &FCatalogue;
    const TSettings &FSettings;
    TDestinationList &FDestinations;
    ICopyRunHost &FHost;
    IQuestions &FQuestions;
    ICopyProgress &FProgress;
    INotifier &FNotifier;
    TrCaller FCaller;
    TCardHousekeeping FHousekeeping;

    std::atomic<bool> FStop{false};
    const std::atomic<bool> *FStopFlag = nullptr;
    bool stopRequested() const { return FStop || (FStopFlag && *FStopFlag); }
    QString FLastExtractedFile;
    bool FCheckShown = false; // the step shows a book's read-back
    std::int64_t FPosition = 0;
    std::int64_t FMaximum = 0;
};
