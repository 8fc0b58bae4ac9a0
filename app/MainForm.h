// The main window: the toolbar, the book grid (or the welcome view while no
// book is listed), the destination panel with one button per card, and the
// progress panel of a copy run. It owns the settings, the book table and
// the classes that scan, order, mark and copy the books, and calls them
// through its do... operations; it adds only what needs a widget.
#pragma once

#include "BookCatalogue.h"
#include "BookGridModel.h"
#include "BookMarks.h"
#include "BookOrder.h"
#include "BookTable.h"
#include "CardFit.h"
#include "CardHousekeeping.h"
#include "CopyProgress.h"
#include "CopyRun.h"
#include "DestinationList.h"
#include "MainActions.h"
#include "Notifier.h"
#include "Questions.h"
#include "Settings.h"
#include "StartupChecks.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QThread;
class QToolButton;
class TAnnouncer;
class TBookGridView;
class TCopyProgressForwarder;
class TDestinationButton;
class TFolderWatch;
class TIcons;
class TMainThreadNotifier;
class TMountTableWatch;
class TProgressPanel;
class TStatusLine;
class THelpFrame;
class THelpToggle;
class TNotificationCenter;
class TNotificationReceiver;
class TTrayIcon;
struct TNotification;

class TMainForm : public QMainWindow, public IBookCatalogueHost, public INotifier, public ICopyRunHost
{
    Q_OBJECT

public:
    static const QString Caption;       // "Tellmo Vuzoruzize"
    static QString AllDrivesQuestion(); // asked when "Alla" is pressed
    static constexpr int BookPollInterval = 5000;
    static constexpr int DestinationPollInterval = 3000;

    explicit TMainForm(QWidget *AParent = nullptr);
    ~TMainForm() override;

    // The start-up sequence: the single-instance test, the system check
    // (which reads and applies the settings), the welcome view, the web-site
    // commands, the start-up notification and the two polling timers. Stops
    // early, with the application asked to end, when a check says so.
    void AfterConstruction();
    // Withdraws the program's notifications that are still shown; runs once,
    // when the window is destroyed.
    void BeforeDestruction();
    // Runs both polls now, as their timers' ticks would, once the start-up
    // sequence started them: after the window's first frame the cards and
    // the books are shown without waiting for the first tick. Does nothing
    // after a start that was refused.
    void doPollNow();
    // Shows neither the book list nor the welcome view until the next scan
    // of the download folder has finished (or the polls do not run): the
    // window's first frame claims no books and no empty folder before the
    // folder was read, and the welcome page's text layout, the dearest part
    // of a frame, follows it.
    void doHoldContentUntilScanned();
    bool IsContentHeld() const { return FContentHeld; }

    // --- what the window owns, open to tests and benchmarks -------------------
    // The controls themselves are private: a test finds one by its object
    // name (findChild<QLabel *>("lblFit")) or its accessible name, as a
    // screen reader does.
    TSettings &Settings() { return FSettings; }
    const TSettings &Settings() const { return FSettings; }
    TBookTable &BookTable() { return tblBooks; }
    const TBookTable &BookTable() const { return tblBooks; }
    TBookGridView *Grid() const { return grdBooks; }
    TMainActions &Actions() { return FActions; }
    // The welcome view, shown while no book is listed; null until placed.
    QWidget *WelcomeView() const { return FWelcomeView; }

    TBookGridModel &GridModel() const { return *FGridModel; }
    // What a screen reader is told of the program's own accord.
    TAnnouncer &Announcer() const { return *FAnnouncer; }
    TBookCatalogue &Catalogue() const { return *FCatalogue; }
    TDestinationList &Destinations() const { return *FDestinations; }
    TCopyRun &CopyRun() const { return *FCopyRun; }

    // The questions to the user (message boxes).
    IQuestions &Questions() const { return *FQuestions; }

    // Puts the welcome view in its place in the content panel (the window
    // owns it from then on); it shows exactly while the grid does not.
    void doSetWelcomeView(QWidget *AView);

    // --- IBookCatalogueHost ---------------------------------------------------
    QString ActiveDownloadFolder() const override;
    bool UseCustomSorting() const override;
    bool IsDragInProgress() const override;
    bool IsApplicationActive() const override;

    // --- INotifier -------------------------------------------------------------
    void doShowNotification(const QString &ATitle, const QString &ABody,
                            const QString &AAlertAction = QString()) override;

    // --- ICopyRunHost ------------------------------------------------------------
    int GridSelectedCount() const override;
    QString FocusedBookId() const override;
    bool IsCopyRunning() const override { return FRunning; }
    // Starts a planned copy run's unpacking on a worker thread with the
    // progress panel set for it (see doRunInBackground).
    void StartInBackground(const TCopyPlan &APlan, std::function<void()> AExecute,
                           std::function<void()> AFinish) override;

    // --- destinations -------------------------------------------------------------
    // One tick of the destination poll: the drive search and, when the drive
    // list changed, new destination buttons.
    void doCheckForCard();
    // Rebuilds the destination buttons from the drive list's entries.
    void doPopulateDestination();
    // Destroys every destination button.
    void doClearDestinations();
    // The destination buttons in panel order (cards, then "Alla").
    QList<TDestinationButton *> DestinationButtons() const;
    // The buttons of single cards ("Alla" left out).
    QList<TDestinationButton *> CardButtons() const;
    // The button whose drop-down menu fired AAction, or null.
    TDestinationButton *doGetDropDownDestinationButton(QAction *AAction) const;
    bool doHasNeedToEjectCard() const;
    // Drag and drop onto a destination button.
    bool OnDragOverDestination(TDestinationButton *ASender, QObject *ASource) const;
    void OnDragDropDestination(TDestinationButton *ASender, QObject *ASource);

    // --- the copy run ------------------------------------------------------------------
    // The Go command: exactly one card, the marked books, book files removed.
    void doGo();
    // A copy run onto ADestinations, started by the run itself: the erase
    // question, then the unpacking on a worker thread (StartInBackground)
    // with the progress panel; the window stays responsive.
    // CopyRunFinished() follows every run that started.
    void doExtractBooks(const QStringList &ADestinations, bool ADeleteSources);

    // --- the catalogue scan ------------------------------------------------------
    // Starts one scan: the book files are read on a worker thread (the test
    // for a file another program holds open waits up to 500 ms) and the
    // table is updated on the main thread when they are read. ScanFinished()
    // follows in every case.
    void doPopulateSource();
    bool IsScanning() const { return FScanThread != nullptr; }
    // Brings the grid's check marks in line with the `selected` fields.
    void doSyncGridSelectionWithDataset();

    // --- reacting at once ----------------------------------------------------------
    // Watches the mount table and the download folder, so that a card or a
    // new book file shows within moments instead of at the next poll (the
    // polls go on as the fallback). On from the end of the start-up sequence.
    void doWatchForChanges(bool AOn);
    bool IsWatchingForChanges() const { return FWatching; }

    // --- order and marks --------------------------------------------------------
    // Moves the book pressed last in front of the book under the point
    // (viewport coordinates of the grid), when custom sorting is on.
    void doCustomSortingDragDrop(QObject *ASender, int AX, int AY);
    // Moves the current book one place up or down (custom sorting on).
    void doMoveCurrentBook(int ADelta);
    void doSelectAllBooks();
    void doUnselectAllBooks();
    void doDeleteSelectedBooks();

    // --- presentation -------------------------------------------------------------
    void doTogglePreview();
    void doCopyToClipboard();
    // Reads the settings file and applies it (preview lines, custom sorting).
    void doReadSettings();
    // Applies the settings held now.
    void doApplySettings();
    // The zoom of the book grid's text in percent (a step of TextZoom): shown
    // and kept in the zoom file; doReadSettings reads the file.
    void doSetZoom(int APercent);
    // Opens the settings dialog; the settings are read again afterwards.
    void doShowSettings();
    // The icon set and size for the screen and the look chosen.
    void doAdjustIconSizes();
    TIcons &Icons() const { return *FIcons; }

    // --- the enabling rules ----------------------------------------------------------
    // Recomputes every rule in one pass; runs when the window is idle after
    // anything that may change a rule.
    void alMainUpdate();
    // Asks for alMainUpdate at the next idle moment.
    void doScheduleUpdate();

    // The number of destination buttons in the destination panel.
    int DestinationControlCount() const;

    // --- living in the background (MainFormShell.cpp) ----------------------------
    bool doIsAnotherInstanceRunning();
    TSystemState doIsSystemStateBad();
    TSystemState doVerifySystem();
    // The start-up checks, open to tests (the running-copy test and the wait).
    TStartupChecks &StartupChecks() const { return *FStartupChecks; }
    // True once a start-up check asked the application to end.
    bool IsTerminating() const { return FTerminating; }
    void doHideToggledReleases();
    void doSetupURLActions();
    // The help panel, created on the first call.
    THelpFrame *HelpFrame();
    TNotificationCenter &NotificationCenter() const { return *FNotificationCenter; }
    TTrayIcon &TrayIcon() const { return *FTrayIcon; }
    THelpToggle &HelpToggle() const { return *FHelpToggle; }
    void NotificationCenterReceiveLocalNotification(const TNotification &ANotification);
    void actRestoreExecute();
    void actQuitExecute();
    // Closing the window asks first; false keeps it open.
    bool FormCloseQuery();

signals:
    // A scan ended (its table changes are made).
    void ScanFinished();
    // A copy run, an erase or an eject ended; AOk is false after an error.
    void CopyRunFinished(bool AOk);
    // A notification was presented (title, body, action).
    void NotificationShown(const QString &ATitle, const QString &ABody, const QString &AAlertAction);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void doCreateControls();
    void doCreateToolbar();
    void doCreateMenus();
    void doConnectActions();
    QToolButton *doCreateToolButton(QAction *AAction, int AWidth, const QString &AName);
    void doApplyScan(const std::vector<TBookFileFacts> &AFacts);
    void doFinishScan();
    // Ends doHoldContentUntilScanned: the list or the welcome view, as the
    // table says.
    void doReleaseContent();
    // The keyboard to the welcome page, when it is shown.
    void doFocusWelcomePage();
    void doShowError(const std::exception &AError);
    void doCreateShell();
    // Ends the application's message loop (the program ends).
    void doEndMessageLoop();

    void tmrCheckForBooksTimer();
    void tmrCheckForDestinationsTimer();
    // The download folder changed: a scan now, or after the one running.
    void doBookFilesChanged();

    void actGoExecute();
    void actSelectAllExecute();
    void actUnselectAllExecute();
    void actOpenDownloadFolderExecute();
    void actDeleteBookExecute();
    void actSettingsExecute();
    void actCopyHereExecute();
    void actDeleteAllExecute();
    void actEjectExecute();
    // Opens the card test of the card at ARoot (named ACard).
    void doTestCard(const QString &ARoot, const QString &ACard);
    void actOpenInExplorerExecute();
    // Opens the contents window of a card (CardContentsDialog.h).
    void actShowCardContentsExecute();
    // Says in lblFit, and in the Go button's description, whether the
    // marked books fit on each card; looks again only when the marks, the
    // cards or their free space changed.
    void doUpdateFit();
    void doAllDrivesClicked(TDestinationButton *AButton);
    QMenu *doCreateDestinationMenu(TDestinationButton *AButton);
    // Runs AWork off the main thread with the progress panel shown and the
    // commands that change cards or book files blocked. The status line
    // says AStartText, then ADoneText or why the run failed; afterwards the
    // book list has the keyboard focus.
    void doRunInBackground(const QString &AStep, const QString &AStartText, const QString &ADoneText,
                           std::function<void()> AWork, std::function<void()> AAfterwards = nullptr);
    // Shows a run's news in the status line and the progress panel's
    // description, and announces it to a screen reader.
    void doAnnounce(const QString &AText);
    // Announces the cards that arrived or left since the last announcement
    // (none for the cards found at the start, nor while a run works: it
    // ejects cards itself and tells of them when it has ended).
    void doAnnounceCardChanges();
    // Announces books that a scan added while the window is active.
    void doAnnounceNewBooks(const QSet<QString> &ABefore);
    void actCopyToClipboardExecute();
    void actTogglePreviewExecute();
    // Shows a zoom without keeping it.
    void doShowZoom(int APercent);

    // --- what the window owns ----------------------------------------------
    TSettings FSettings;
    TBookTable tblBooks;

    // --- controls ------------------------------------------------------------
    QWidget *pnlTop = nullptr;
    QWidget *pnlContent = nullptr;
    QWidget *pnlDestination = nullptr;
    QLabel *lblDestinationCaption = nullptr;
    // Whether the marked books fit on the cards, above them.
    QLabel *lblFit = nullptr;
    TProgressPanel *pnlProgress = nullptr;
    // The status line: what a run is doing, and how it ended.
    TStatusLine *lblStatus = nullptr;
    TBookGridView *grdBooks = nullptr;
    QWidget *FWelcomeView = nullptr;
    QToolButton *btnGo = nullptr;
    QToolButton *btnURLs = nullptr;
    QToolButton *btnSettings = nullptr;
    QToolButton *btnHelp = nullptr;
    QMenu *popBooks = nullptr;
    QMenu *popURLs = nullptr;
    QTimer *tmrCheckForBooks = nullptr;
    QTimer *tmrCheckForDestinations = nullptr;
    TMainActions FActions;

    std::unique_ptr<IQuestions> FQuestions;
    std::unique_ptr<TBookCatalogue> FCatalogue;
    std::unique_ptr<TBookMarks> FMarks;
    std::unique_ptr<TBookOrder> FOrder;
    TBookGridModel *FGridModel = nullptr;
    TAnnouncer *FAnnouncer = nullptr;
    // The cards told of last, by root; unset until the first drive search.
    std::optional<QMap<QString, QString>> FCardsHeard;
    bool FScannedOnce = false; // the first scan's books are not news
    bool FGridShown = false;   // the book list had books at the last update
    bool FContentHeld = false; // neither the list nor the welcome view until a scan
    TIcons *FIcons = nullptr;
    std::unique_ptr<TDestinationList> FDestinations;
    std::unique_ptr<TMainThreadNotifier> FWorkerNotifier;
    std::unique_ptr<TCopyProgressForwarder> FProgress;
    std::unique_ptr<TCardHousekeeping> FHousekeeping;
    std::unique_ptr<TCopyRun> FCopyRun;
    QPointer<QThread> FRunThread;
    QPointer<QMenu> FLastDestinationMenu;   // the drop-down menu shown last
    QPointer<TDestinationButton> FMenuCard; // the card whose menu is showing or has just closed
    TBookRoomCache FRoomCache;
    QString FFitKey; // what the fit shown was worked out from
    bool FRunning = false;
    QThread *FScanThread = nullptr;
    bool FPolling = false; // the timers run (after the start-up sequence)
    TMountTableWatch *FMountWatch = nullptr;
    TFolderWatch *FFolderWatch = nullptr;
    bool FWatching = false;
    bool FRescan = false; // the folder changed during a scan
    std::unique_ptr<IStartupHost> FStartupHost;
    std::unique_ptr<TStartupChecks> FStartupChecks;
    TNotificationCenter *FNotificationCenter = nullptr;
    std::unique_ptr<TNotificationReceiver> FNotificationReceiver;
    TTrayIcon *FTrayIcon = nullptr;
    THelpToggle *FHelpToggle = nullptr;
    QPointer<THelpFrame> FHelpFrame;
    bool FTerminating = false;
    bool FQuitting = false; // the Quit command was confirmed
    QTimer FUpdateTimer;
};
