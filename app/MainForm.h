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
#include "MainActions.h"
#include "Notifier.h"
#include "Questions.h"
#include "Settings.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QThread;
class QToolButton;
class TBookGridView;
class TProgressPanel;

class TMainForm : public QMainWindow, public IBookCatalogueHost, public INotifier
{
    Q_OBJECT

public:
    static const QString Caption;             // "Tellmo Vuzoruzize"
    static constexpr int BookPollInterval = 5000;
    static constexpr int DestinationPollInterval = 3000;

    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The start-up sequence: reads and applies the settings, clears the
    // destinations and starts the two polling timers.
    void AfterConstruction();

    // --- what the window owns ----------------------------------------------
    TSettings FSettings;
    TBookTable tblBooks;

    // --- controls ------------------------------------------------------------
    QWidget *pnlTop = nullptr;
    QWidget *pnlContent = nullptr;
    QWidget *pnlDestination = nullptr;
    QLabel *lblDestinationCaption = nullptr;
    TProgressPanel *pnlProgress = nullptr;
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
    TMainActions Actions;

    TBookGridModel &GridModel() const { return *FGridModel; }
    TBookCatalogue &Catalogue() const { return *FCatalogue; }

    // Puts the welcome view in its place in the content panel (the window
    // owns it from then on); it shows exactly while the grid does not.
    void setWelcomeView(QWidget *AView);

    // --- IBookCatalogueHost ---------------------------------------------------
    QString ActiveDownloadFolder() const override;
    bool UseCustomSorting() const override;
    bool IsDragInProgress() const override;
    bool IsApplicationActive() const override;

    // --- INotifier -------------------------------------------------------------
    void doShowNotification(const QString &ATitle, const QString &ABody,
                            const QString &AAlertAction = QString()) override;

    // --- the catalogue scan ------------------------------------------------------
    // Starts one scan: the book files are read on a worker thread (the test
    // for a file another program holds open waits up to 500 ms) and the
    // table is updated on the main thread when they are read. ScanFinished()
    // follows in every case.
    void doPopulateSource();
    bool IsScanning() const { return FScanThread != nullptr; }
    // Brings the grid's check marks in line with the `selected` fields.
    void doSyncGridSelectionWithDataset();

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
    // Opens the settings dialog; the settings are read again afterwards.
    void doShowSettings();

    // --- the enabling rules ----------------------------------------------------------
    // Recomputes every rule in one pass; runs when the window is idle after
    // anything that may change a rule.
    void alMainUpdate();
    // Asks for alMainUpdate at the next idle moment.
    void doScheduleUpdate();

    // The number of destination buttons in the destination panel.
    int DestinationControlCount() const;

signals:
    // A scan ended (its table changes are made).
    void ScanFinished();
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
    void doShowError(const std::exception &AError);

    void tmrCheckForBooksTimer();
    void tmrCheckForDestinationsTimer();

    void actGoExecute();
    void actSelectAllExecute();
    void actUnselectAllExecute();
    void actOpenDownloadFolderExecute();
    void actDeleteBookExecute();
    void actSettingsExecute();
    void actCopyToClipboardExecute();
    void actTogglePreviewExecute();

    std::unique_ptr<IQuestions> FQuestions;
    std::unique_ptr<TBookCatalogue> FCatalogue;
    std::unique_ptr<TBookMarks> FMarks;
    std::unique_ptr<TBookOrder> FOrder;
    TBookGridModel *FGridModel = nullptr;
    QThread *FScanThread = nullptr;
    bool FPolling = false; // the timers run (after the start-up sequence)
    QTimer FUpdateTimer;
};
