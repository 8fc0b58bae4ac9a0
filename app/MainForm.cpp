/*
 * Builds the main window and joins the book list, the card buttons, the copy run and the settings.
 * Two poll timers and two change watches feed it: book files are read on a scan thread and put
 * into tblBooks on the main thread, and card changes rebuild the row of destination buttons.
 * Table, mark and card changes end in alMainUpdate, which sets the actions' enabled state and
 * chooses between grid and welcome page. FRunning marks work on a card and holds back scans, drops
 * and commands until it ends. AfterConstruction has to follow the constructor, since it starts the
 * polling.
 */
#include "MainForm.h"

#include "Announcer.h"
#include "CardContentsDialog.h"
#include "Drives.h"
#include "rPaths.h"
#include "BookGridView.h"
#include "ChangeWatch.h"
#include "CardTestDialog.h"
#include "CopyRunGlue.h"
#include "DestinationButton.h"
#include "MessageBoxQuestions.h"
#include "ProgressPanel.h"
#include "StartupTrace.h"
#include "StatusLine.h"
#include "Icons.h"
#include "SettingsForm.h"
#include "TextZoom.h"

#include "AppConstants.h"
#include "NotificationCenter.h"
#include "NotificationReceiver.h"
#include "ShellTexts.h"
#include "StartAtLogIn.h"
#include "WelcomeView.h"

#include "rActions.h"
#include "rLogger.h"
#include "rUtils.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

const QString TMainForm::Caption = QStringLiteral("Tellmo Vuzoruzize");
// One text for two uses: the tooltip of the button for all cards, and the question
// doAllDrivesClicked asks before it copies.
QString TMainForm::AllDrivesQuestion()
{
    return tr("Vill du kopiera de markerade böckerna till alla minneskort?");
}

namespace {

// Converts a length drawn for 120 dpi to the widget's own dpi, rounded to the nearest pixel. At 96
// dpi a 55 pixel button becomes 55 * 96 / 120 = 44, and at 120 dpi it stays 55.
int Scaled(const QWidget *AWidget, int ADesignPixels)
{
    return int(std::lround(ADesignPixels * AWidget->logicalDpiX() / 120.0));
}

// A fixed gap of the toolbar.
QWidget *Spacer(QWidget *AParent, int AWidth, const QString &AName)
{
    auto *spacer = new QWidget(AParent);
    spacer->setObjectName(AName);
    spacer->setFixedWidth(AWidth);
    return spacer;
}

} // namespace

// The order here matters. The catalogue, marks, order and grid model come first, because
// doCreateControls hands the model to the grid. The progress forwarder needs pnlProgress, so it
// follows the controls. The copy run takes references to the catalogue, destinations, questions,
// forwarder and notifier, and therefore comes after all of them. doCreateMenus needs btnURLs from
// the toolbar.
TMainForm::TMainForm(QWidget *AParent)
    : QMainWindow(AParent)
    , FActions(TMainActions::Create(this))
{
    StartupTrace::Mark("window begun");
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(Caption);
    FQuestions = std::make_unique<TMessageBoxQuestions>(this);
    FIcons = new TIcons(this);
    const TrCaller caller(this);
    FCatalogue = std::make_unique<TBookCatalogue>(tblBooks, *this, *this, caller);
    FMarks = std::make_unique<TBookMarks>(tblBooks, caller);
    FOrder = std::make_unique<TBookOrder>(tblBooks, caller);
    FGridModel = new TBookGridModel(tblBooks, this);
    FDestinations = std::make_unique<TDestinationList>(caller);
    // The list asks through this callback whether a drag is going on. It is handed over before the
    // grid exists, which is why IsDragInProgress tests grdBooks for null.
    FDestinations->setDragInProgress([this] { return IsDragInProgress(); });
    connect(FDestinations.get(), &TDestinationList::ButtonsChanged, this, &TMainForm::doPopulateDestination);
    FWorkerNotifier = std::make_unique<TMainThreadNotifier>(*this, nullptr);
    FHousekeeping = std::make_unique<TCardHousekeeping>(*FWorkerNotifier, caller);

    tmrCheckForBooks = new QTimer(this);
    tmrCheckForBooks->setObjectName(QStringLiteral("tmrCheckForBooks"));
    tmrCheckForBooks->setInterval(BookPollInterval);
    connect(tmrCheckForBooks, &QTimer::timeout, this, &TMainForm::tmrCheckForBooksTimer);
    tmrCheckForDestinations = new QTimer(this);
    tmrCheckForDestinations->setObjectName(QStringLiteral("tmrCheckForDestinations"));
    tmrCheckForDestinations->setInterval(DestinationPollInterval);
    connect(tmrCheckForDestinations, &QTimer::timeout, this, &TMainForm::tmrCheckForDestinationsTimer);
    FMountWatch = new TMountTableWatch(this);
    // A change of the mount table runs the same slot as the poll timer, so a card is noticed at
    // once and the timer is only the slower second way.
    connect(FMountWatch, &TMountTableWatch::Changed, this, &TMainForm::tmrCheckForDestinationsTimer);
    FFolderWatch = new TFolderWatch(this);
    connect(FFolderWatch, &TFolderWatch::Changed, this, &TMainForm::doBookFilesChanged);

    // A single shot of zero length fires on the next turn of the message loop. doScheduleUpdate
    // starts it, so a burst of table changes ends in one alMainUpdate instead of one for each
    // change.
    FUpdateTimer.setSingleShot(true);
    FUpdateTimer.setInterval(0);
    connect(&FUpdateTimer, &QTimer::timeout, this, &TMainForm::alMainUpdate);

    doCreateControls();
    StartupTrace::Mark("controls");
    FAnnouncer = new TAnnouncer(this);
    FProgress = std::make_unique<TCopyProgressForwarder>(*pnlProgress);
    connect(FProgress.get(), &TCopyProgressForwarder::BookFinished, this,
            [this](int ANumber, int ACount) { doAnnounce(TProgressPanel::BookDoneText(ANumber, ACount)); });
    connect(FProgress.get(), &TCopyProgressForwarder::Noticed, this, &TMainForm::doAnnounce);
    FCopyRun = std::make_unique<TCopyRun>(tblBooks, *FCatalogue, FSettings, *FDestinations, *this, *FQuestions,
                                          *FProgress, *FWorkerNotifier, caller);
    doCreateMenus();
    doConnectActions();
    doCreateShell();
    // The images follow once the settings name their set (doApplySettings):
    // a set built here would be drawn for nothing.
    connect(&tblBooks, &TBookTable::Changed, this, &TMainForm::doScheduleUpdate);
    connect(grdBooks, &TBookGridView::MarksToggled, this, &TMainForm::doScheduleUpdate);
    // A grey book says why it cannot be marked.
    connect(grdBooks, &TBookGridView::MarkRefused, this,
            [this] { FAnnouncer->Announce(TBookGridModel::UnavailableHint()); });
    // Called directly and not through the timer, so that the actions and the choice between grid
    // and welcome page are right before the window is first shown.
    alMainUpdate();
}

// Both threads use objects this window owns: the scan holds a plain pointer to the catalogue, and
// the erase and eject work one to FHousekeeping. The members are destroyed after this body, so
// each thread is waited for here. Disconnecting first keeps a thread's end from calling back into
// a window that is being taken down. The wait lasts as long as the work still does.
TMainForm::~TMainForm()
{
    BeforeDestruction();
    if (FRunThread) {
        FRunThread->disconnect(this);
        FRunThread->wait();
        delete FRunThread.data();
    }
    if (FScanThread) {
        FScanThread->disconnect(this);
        FScanThread->wait();
        delete FScanThread;
        FScanThread = nullptr;
    }
}

// Second stage of the start, run once the window is complete. Each early return leaves before
// FPolling is set and before the timers start, so a second instance or a bad system state gets no
// scan and no card check.
void TMainForm::AfterConstruction()
{
    // The application title, as the application's name: as its display
    // name, every window title on the desktop would carry it a second time.
    QCoreApplication::setApplicationName(ShellTexts::AppTitle);
    if (doIsAnotherInstanceRunning())
        return;
    StartupTrace::Mark("instance check");
    const TSystemState state = doIsSystemStateBad();
    StartupTrace::Mark("system check");
    if (state == TSystemState::Unknown || state == TSystemState::Terminate)
        return;
    doHideToggledReleases();
    // Replaces the plain label that doCreateControls put in as a first welcome view;
    // doSetWelcomeView deletes that label.
    doSetWelcomeView(new TWelcomeView(pnlContent));
    StartupTrace::Mark("welcome view");
    doClearDestinations();
    doSetupURLActions();
    doShowNotification(ShellTexts::AppTitle, ShellTexts::Started(), RESTORE_APP_NOTIFICATION);
    // Set before the timers start, because their handlers stop the timer and start it again only
    // while FPolling is true.
    FPolling = true;
    tmrCheckForBooks->start();
    tmrCheckForDestinations->start();
    doWatchForChanges(true);
}

// Runs both checks now instead of waiting for the first interval. Without polling no scan will
// come to release a held content, so it is released here. Otherwise the book scan does it when it
// ends, in doFinishScan.
void TMainForm::doPollNow()
{
    if (!FPolling) {
        doReleaseContent();
        return;
    }
    tmrCheckForDestinationsTimer();
    tmrCheckForBooksTimer();
}

// Hides both the grid and the welcome page until the first scan has ended, so that the page for an
// empty list does not flash up before the books are known. Every way out of a scan, a failed one
// too, passes doFinishScan, which lifts the hold.
void TMainForm::doHoldContentUntilScanned()
{
    FContentHeld = true;
    alMainUpdate();
}

void TMainForm::doReleaseContent()
{
    // doFinishScan calls this after each scan. Only the call that ends a hold may go on, since the
    // later ones would move the keyboard away from where the user put it.
    if (!FContentHeld)
        return;
    FContentHeld = false;
    // The keyboard goes where a start that showed the content at once put
    // it: on the list's current book (alMainUpdate), or on the welcome page
    // that stands in for an empty list.
    // The page is shown from the message loop once the view is (the toolkit
    // queues the showing of a child that is added to a visible window).
    alMainUpdate();
    if (!grdBooks->isVisible())
        QTimer::singleShot(0, this, &TMainForm::doFocusWelcomePage);
}

void TMainForm::doFocusWelcomePage()
{
    if (!FWelcomeView || !FWelcomeView->isVisible())
        return;
    // Takes the first visible widget below the welcome view that Tab can reach. If there is none
    // yet, the keyboard stays where it is.
    for (QWidget *page : FWelcomeView->findChildren<QWidget *>()) {
        if (page->isVisible() && (page->focusPolicy() & Qt::TabFocus)) {
            page->setFocus();
            return;
        }
    }
}

// --- controls -----------------------------------------------------------------

void TMainForm::doCreateControls()
{
    // The start size in design pixels. At 96 dpi it becomes 1164 by 734.
    resize(Scaled(this, 1455), Scaled(this, 918));
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    // The background of a document (white in a normal palette), as the
    // desktop's palette gives it, so that a high-contrast palette holds.
    central->setBackgroundRole(QPalette::Base);
    central->setAutoFillBackground(true);
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, Scaled(this, 4), 0, 0);
    layout->setSpacing(0);

    // The toolbar makes itself a child of centralWidget(), so setCentralWidget has to come before
    // this call.
    doCreateToolbar();
    layout->addWidget(pnlTop);

    pnlContent = new QWidget(central);
    pnlContent->setObjectName(QStringLiteral("pnlContent"));
    auto *content = new QVBoxLayout(pnlContent);
    const int margin = Scaled(this, 4);
    content->setContentsMargins(margin, margin, margin, margin);
    grdBooks = new TBookGridView(*FGridModel, pnlContent);
    grdBooks->setAccessibleName(tr("Nedladdade böcker"));
    grdBooks->setContextMenuPolicy(Qt::CustomContextMenu);
    grdBooks->setRowActions({FActions.actMoveUp, FActions.actMoveDown});
    content->addWidget(grdBooks);
    auto *welcome = new QLabel(TBookGridModel::EmptyListText(), pnlContent);
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setWordWrap(true);
    // Must follow the creation of grdBooks and the layout of pnlContent: doSetWelcomeView adds the
    // view to that layout and asks the grid whether it is hidden.
    doSetWelcomeView(welcome);
    layout->addWidget(pnlContent, 1);

    pnlDestination = new QWidget(central);
    pnlDestination->setObjectName(QStringLiteral("pnlDestination"));
    pnlDestination->setFixedHeight(Scaled(this, 125));
    auto *destinations = new QHBoxLayout(pnlDestination);
    destinations->setContentsMargins(Scaled(this, 14), 0, Scaled(this, 14), Scaled(this, 9));
    lblDestinationCaption = new QLabel(tr("Sätt i ett minneskort i kortläsaren eller en USB sticka i USB porten"),
                                       pnlDestination);
    lblDestinationCaption->setObjectName(QStringLiteral("lblDestinationCaption"));
    lblDestinationCaption->setAlignment(Qt::AlignCenter);
    destinations->addWidget(lblDestinationCaption, 1);
    // Above the cards, as tall as its text needs; a screen reader hears it
    // in the description of "Starta".
    lblFit = new QLabel(central);
    lblFit->setObjectName(QStringLiteral("lblFit"));
    lblFit->setWordWrap(true);
    lblFit->setContentsMargins(Scaled(this, 14), 0, Scaled(this, 14), 0);
    lblFit->hide();
    layout->addWidget(lblFit);
    layout->addWidget(pnlDestination);

    // In no layout: the panel is placed by its own doPlace, which is called when a run starts and
    // from resizeEvent.
    pnlProgress = new TProgressPanel(central);

    lblStatus = new TStatusLine(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    statusBar()->setObjectName(QStringLiteral("stbStatus"));
    statusBar()->setAccessibleName(tr("Status"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(lblStatus, 1);

    connect(grdBooks, &TBookGridView::BookDropped, this,
            [this](const QPoint &APos) { doCustomSortingDragDrop(grdBooks, APos.x(), APos.y()); });
    // popBooks is read when the menu is asked for, not when the connection is made, so it does not
    // matter that doCreateMenus creates it later. The position arrives in the coordinates of the
    // grid's viewport, hence the mapping from there.
    connect(grdBooks, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { popBooks->popup(grdBooks->viewport()->mapToGlobal(APos)); });
    grdBooks->setFocus();
}

// The default action gives the button its image, tooltip and enabled state, so alMainUpdate only
// has to set the action. The button shows no text, so name and hint are given to the screen reader
// here. The size set here holds until doAdjustIconSizes fits it to the images. pnlTop must exist
// already.
QToolButton *TMainForm::doCreateToolButton(QAction *AAction, int AWidth, const QString &AName)
{
    auto *button = new QToolButton(pnlTop);
    button->setObjectName(AName);
    button->setDefaultAction(AAction);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setFixedSize(Scaled(this, AWidth), Scaled(this, 55));
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(AAction->text());
    if (!AAction->toolTip().isEmpty())
        button->setAccessibleDescription(AAction->toolTip());
    return button;
}

void TMainForm::doCreateToolbar()
{
    pnlTop = new QWidget(centralWidget());
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(Scaled(this, 55) + 2 * Scaled(this, 4));
    auto *layout = new QHBoxLayout(pnlTop);
    const int margin = Scaled(this, 4);
    layout->setContentsMargins(margin, 0, margin, 0);
    layout->setSpacing(2 * margin);

    btnGo = doCreateToolButton(FActions.actGo, 63, QStringLiteral("btnGo"));
    layout->addWidget(btnGo);
    layout->addWidget(doCreateToolButton(FActions.actSelectAll, 62, QStringLiteral("cxButton4")));
    layout->addWidget(doCreateToolButton(FActions.actUnselectAll, 63, QStringLiteral("cxButton3")));
    layout->addWidget(doCreateToolButton(FActions.actOpenDownloadFolder, 62, QStringLiteral("cxButton2")));
    layout->addWidget(doCreateToolButton(FActions.actDeleteBook, 63, QStringLiteral("btnDelete")));
    layout->addWidget(Spacer(pnlTop, Scaled(this, 10), QStringLiteral("RzSpacer1")));

    btnURLs = new QToolButton(pnlTop);
    btnURLs->setObjectName(QStringLiteral("btnURLs"));
    // This button has no action of its own, since it only opens a menu. Its image is therefore
    // bound directly, and the hint serves as its accessible name as well.
    FIcons->Bind(btnURLs, TIcons::iiURLs);
    const QString urlsHint = tr("Snabblänkar till resurser online");
    btnURLs->setToolTip(urlsHint);
    btnURLs->setAccessibleName(urlsHint);
    btnURLs->setPopupMode(QToolButton::InstantPopup);
    btnURLs->setAutoRaise(true);
    btnURLs->setFixedSize(Scaled(this, 75), Scaled(this, 55));
    btnURLs->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(btnURLs);
    layout->addWidget(Spacer(pnlTop, Scaled(this, 10), QStringLiteral("RzSpacer2")));

    auto *edBucket = new QComboBox(pnlTop);
    edBucket->setObjectName(QStringLiteral("edBucket"));
    edBucket->setFixedWidth(Scaled(this, 182));
    edBucket->setAccessibleName(tr("Hink"));
    edBucket->hide(); // not released
    layout->addWidget(edBucket);
    layout->addStretch(1);

    btnSettings = doCreateToolButton(FActions.actSettings, 63, QStringLiteral("btnSettings"));
    layout->addWidget(btnSettings);
    auto *pnlHelpButton = new QWidget(pnlTop);
    pnlHelpButton->setObjectName(QStringLiteral("pnlHelpButton"));
    auto *help = new QHBoxLayout(pnlHelpButton);
    help->setContentsMargins(0, 0, 0, 0);
    btnHelp = doCreateToolButton(FActions.actHelp, 63, QStringLiteral("btnHelp"));
    // Created on pnlTop like the other buttons and then moved into its own panel.
    // doAdjustIconSizes still finds it, because findChildren searches at all depths.
    btnHelp->setParent(pnlHelpButton);
    help->addWidget(btnHelp);
    layout->addWidget(pnlHelpButton);
}

void TMainForm::doCreateMenus()
{
    popURLs = new QMenu(this);
    popURLs->setObjectName(QStringLiteral("popURLs"));
    popURLs->addAction(FActions.actLegimus);
    popURLs->addAction(FActions.actMTM);
    popURLs->addSeparator();
    popURLs->addAction(FActions.actTellmo);
    // With a menu set, doAdjustIconSizes makes this button 50 pixels wider than the others, to
    // leave room for the arrow.
    btnURLs->setMenu(popURLs);

    // The menu holds the same action objects as the toolbar, so captions, shortcuts and enabled
    // states agree without further code.
    popBooks = new QMenu(this);
    popBooks->setObjectName(QStringLiteral("popBooks"));
    popBooks->addAction(FActions.actGo);
    popBooks->addSeparator();
    popBooks->addAction(FActions.actCopyToClipboard);
    popBooks->addAction(FActions.actCopyToBucket);
    popBooks->addAction(FActions.actTogglePreview);
    popBooks->addAction(FActions.actZoomIn);
    popBooks->addAction(FActions.actZoomOut);
    popBooks->addAction(FActions.actZoomReset);
    popBooks->addSeparator();
    popBooks->addAction(FActions.actOpenDownloadFolder);
    popBooks->addSeparator();
    popBooks->addAction(FActions.actSelectAll);
    popBooks->addAction(FActions.actUnselectAll);
    popBooks->addAction(FActions.actDeleteBook);
    popBooks->addAction(FActions.actMoveUp);
    popBooks->addAction(FActions.actMoveDown);
    popBooks->addSeparator();
    popBooks->addAction(FActions.actLegimus);
    popBooks->addAction(FActions.actMTM);
    popBooks->addSeparator();
    popBooks->addAction(FActions.actSettings);
    popBooks->addSeparator();
    popBooks->addAction(FActions.actHelp);
}

void TMainForm::doConnectActions()
{
    for (QAction *action : FActions.All()) {
        // The index is -1 for an action without an image. Zero is a valid index, so the test must
        // be for not negative.
        const int image = action->property("imageIndex").toInt();
        if (image >= 0)
            FIcons->Bind(action, image);
        // Adding the action to the window makes its shortcut work wherever the keyboard is in the
        // window, even for an action that otherwise sits only in a closed menu.
        addAction(action);
    }
    FActions.actCopyToBucket->setVisible(false); // not released
    connect(FActions.actGo, &QAction::triggered, this, &TMainForm::actGoExecute);
    connect(FActions.actSelectAll, &QAction::triggered, this, &TMainForm::actSelectAllExecute);
    connect(FActions.actUnselectAll, &QAction::triggered, this, &TMainForm::actUnselectAllExecute);
    connect(FActions.actOpenDownloadFolder, &QAction::triggered, this, &TMainForm::actOpenDownloadFolderExecute);
    connect(FActions.actDeleteBook, &QAction::triggered, this, &TMainForm::actDeleteBookExecute);
    connect(FActions.actSettings, &QAction::triggered, this, &TMainForm::actSettingsExecute);
    connect(FActions.actCopyHere, &QAction::triggered, this, &TMainForm::actCopyHereExecute);
    connect(FActions.actDeleteAll, &QAction::triggered, this, &TMainForm::actDeleteAllExecute);
    connect(FActions.actEject, &QAction::triggered, this, &TMainForm::actEjectExecute);
    connect(FActions.actOpenInExplorer, &QAction::triggered, this, &TMainForm::actOpenInExplorerExecute);
    connect(FActions.actShowCardContents, &QAction::triggered, this, &TMainForm::actShowCardContentsExecute);
    connect(FActions.actCopyToClipboard, &QAction::triggered, this, &TMainForm::actCopyToClipboardExecute);
    connect(FActions.actTogglePreview, &QAction::triggered, this, &TMainForm::actTogglePreviewExecute);
    connect(FActions.actMoveUp, &QAction::triggered, this, [this] { doMoveCurrentBook(-1); });
    connect(FActions.actMoveDown, &QAction::triggered, this, [this] { doMoveCurrentBook(+1); });
    // The step is taken from the zoom the grid shows now, so the keys, the menu and the loaded
    // value all go on from the same place.
    connect(FActions.actZoomIn, &QAction::triggered, this, [this] { doSetZoom(TextZoom::Larger(grdBooks->Zoom())); });
    connect(FActions.actZoomOut, &QAction::triggered, this, [this] { doSetZoom(TextZoom::Smaller(grdBooks->Zoom())); });
    connect(FActions.actZoomReset, &QAction::triggered, this, [this] { doSetZoom(TextZoom::Normal); });
}

// Takes ownership of the view and deletes the one before it. Passing the current view changes
// nothing, and null leaves the window without one; the other users of FWelcomeView test for that.
void TMainForm::doSetWelcomeView(QWidget *AView)
{
    if (FWelcomeView == AView)
        return;
    delete FWelcomeView;
    FWelcomeView = AView;
    if (!FWelcomeView)
        return;
    FWelcomeView->setParent(pnlContent);
    pnlContent->layout()->addWidget(FWelcomeView);
    // The page is created anew at each showing; Tab reaches it where the
    // grid would be, before the cards.
    if (auto *welcome = qobject_cast<TWelcomeView *>(FWelcomeView))
        connect(welcome, &TWelcomeView::PageWidgetCreated, this,
                [this](QWidget *APage) { QWidget::setTabOrder(grdBooks, APage); });
    // isHidden tells the grid's own state, even before the window is on the screen, when isVisible
    // would be false for each child.
    FWelcomeView->setVisible(grdBooks->isHidden() && !FContentHeld);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // No layout moves the progress panel, so it has to be placed again when the window changes
    // size. While it is hidden this is not needed, as a run places it anew after showing it.
    if (pnlProgress && pnlProgress->isVisible())
        pnlProgress->doPlace();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery can refuse. The event is then ignored, the window stays and the message loop
    // goes on.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // The main window is the program: closing it ends the message loop.
    doEndMessageLoop();
}

// --- host of the catalogue and notifier -----------------------------------------------

QString TMainForm::ActiveDownloadFolder() const
{
    return FSettings.GetActiveDownloadFolder();
}

bool TMainForm::UseCustomSorting() const
{
    return FSettings.FUseCustomSorting;
}

bool TMainForm::IsDragInProgress() const
{
    return grdBooks && grdBooks->IsDragInProgress();
}

bool TMainForm::IsApplicationActive() const
{
    // Any window of this program counts, a dialog too. The result is false when another program
    // has the keyboard.
    return QApplication::activeWindow() != nullptr;
}

void TMainForm::doShowNotification(const QString &ATitle, const QString &ABody, const QString &AAlertAction)
{
    Logger()->Information(TrCaller(this), QStringLiteral("Notification: %s: %s"), {ATitle, ABody});
    FNotificationCenter->doShowNotification(ATitle, ABody, AAlertAction, TRepeatInterval::None);
    emit NotificationShown(ATitle, ABody, AAlertAction);
}

void TMainForm::doShowError(const std::exception &AError)
{
    QMessageBox::critical(this, Caption, QString::fromUtf8(AError.what()));
}

// --- the polling loop ---------------------------------------------------------------

void TMainForm::tmrCheckForBooksTimer()
{
    // Stopped here and started again in doFinishScan, so the interval runs from the end of one
    // scan to the start of the next, and a slow folder cannot pile up scans.
    tmrCheckForBooks->stop();
    doPopulateSource();
}

void TMainForm::tmrCheckForDestinationsTimer()
{
    // Stopped during the check because the error box runs its own message loop, in which the timer
    // would otherwise fire again. This slot also serves the mount watch, and the restart then
    // gives a full interval after that check.
    tmrCheckForDestinations->stop();
    try {
        doCheckForCard();
    } catch (const std::exception &e) {
        doShowError(e);
    }
    if (FPolling)
        tmrCheckForDestinations->start();
}

void TMainForm::doWatchForChanges(bool AOn)
{
    FWatching = AOn;
    // A rescan remembered earlier is dropped both when the watch goes on and when it goes off.
    FRescan = false;
    if (AOn) {
        FMountWatch->Start();
        FFolderWatch->Watch(ActiveDownloadFolder());
    } else {
        FMountWatch->Stop();
        FFolderWatch->Stop();
    }
}

void TMainForm::doBookFilesChanged()
{
    // A copy run changes the folder itself and rescans when it ends.
    if (!FWatching || FRunning)
        return;
    if (FScanThread) {
        // The running scan may already have passed the file that changed. One flag is enough for
        // any number of changes, since doFinishScan answers it with one new scan.
        FRescan = true;
        return;
    }
    doPopulateSource();
}

void TMainForm::doPopulateSource()
{
    // One scan at a time. Nothing needs finishing here, because the scan under way will reach
    // doFinishScan itself.
    if (FScanThread)
        return;
    if (IsDragInProgress()) {
        Logger()->Information(TrCaller(this), QStringLiteral("Mouse is down, skipping out"));
        // A skipped scan must still end through doFinishScan. Otherwise the book timer, stopped by
        // its handler, would not start again and a held content would stay hidden.
        doFinishScan();
        return;
    }
    QStringList files;
    try {
        files = FCatalogue->doGetBookFiles();
    } catch (const std::exception &e) {
        doFinishScan();
        doShowError(e);
        return;
    }
    // The file tests and reads run off the main thread: a file another
    // program holds open costs up to 500 ms of waiting.
    auto facts = std::make_shared<std::vector<TBookFileFacts>>();
    // Only the list of paths is made on the main thread. The worker gets copies of the paths, a
    // plain pointer to the catalogue and a shared vector for the results. The vector needs no
    // lock, since the main thread reads it only after the worker has finished.
    TBookCatalogue *catalogue = FCatalogue.get();
    FScanThread = QThread::create([catalogue, files, facts] {
        facts->reserve(size_t(files.size()));
        for (const QString &path : files)
            facts->push_back(catalogue->ReadBookFile(path));
    });
    FScanThread->setObjectName(QStringLiteral("BookScan"));
    // With this window as the context the handler runs on the main thread, where the table and the
    // widgets may be changed.
    connect(FScanThread, &QThread::finished, this, [this, facts] {
        FScanThread->deleteLater();
        // Cleared before the results are applied. A rescan asked for at the end of doApplyScan
        // would otherwise find a scan still running.
        FScanThread = nullptr;
        doApplyScan(*facts);
    });
    FScanThread->start();
}

void TMainForm::doApplyScan(const std::vector<TBookFileFacts> &AFacts)
{
    // The table must not change under a drag and drop, nor during a copy
    // run (whose book poll is stopped).
    if (FRunning) {
        // A scan started before the run can end in the middle of it. Its facts are thrown away,
        // and the end of the run starts the poll again.
        doFinishScan();
        return;
    }
    if (IsDragInProgress()) {
        Logger()->Information(TrCaller(this), QStringLiteral("Mouse is down, skipping out"));
        doFinishScan();
        return;
    }
    // The ids before the scan, in lower case, so that doAnnounceNewBooks does not take a change of
    // case for a new book.
    QSet<QString> before;
    for (const TBookRecord &row : tblBooks.Rows())
        before.insert(row.id.toLower());
    try {
        // One change of the grid for the whole scan.
        const TBookTableControlsOff quiet(tblBooks);
        FCatalogue->FinishScan(AFacts);
    } catch (const std::exception &e) {
        doFinishScan();
        doShowError(e);
        return;
    }
    // The first scan finds the books that were there already. Announcing them as new would be
    // wrong, so only the later scans speak.
    if (FScannedOnce)
        doAnnounceNewBooks(before);
    FScannedOnce = true;
    doFinishScan();
}

// The common end of every scan, whether applied, skipped or failed. It restarts the poll, renews
// the folder watch, starts a remembered rescan, releases a held content and reports ScanFinished.
void TMainForm::doFinishScan()
{
    // A timer that is already running is left alone, so its countdown does not begin again. During
    // a run the poll stays off; doRunInBackground starts it at the end.
    if (!tmrCheckForBooks->isActive() && FPolling && !FRunning)
        tmrCheckForBooks->start();
    if (FWatching) {
        // The folder may have appeared since, or gone.
        FFolderWatch->Watch(ActiveDownloadFolder());
        if (FRescan) {
            // Cleared before the new scan is asked for, so that one change leads to one rescan.
            // The scan starts from the message loop, after this one has finished completely.
            FRescan = false;
            QTimer::singleShot(0, this, &TMainForm::doBookFilesChanged);
        }
    }
    doReleaseContent();
    emit ScanFinished();
}

void TMainForm::doSyncGridSelectionWithDataset()
{
    // The grid shows the marks of the table itself, and follows every
    // change of the table; a refresh brings it in line at once.
    FGridModel->Refresh();
}

// --- order and marks ------------------------------------------------------------------

void TMainForm::doCustomSortingDragDrop(QObject *ASender, int AX, int AY)
{
    Q_UNUSED(ASender);
    // The moved book is the focused one, not one found from the drop. A drop below the last row
    // gives no target, and FOrder is told so with an empty optional.
    const int source = grdBooks->FocusedRecId();
    const int row = grdBooks->RowAt(QPoint(AX, AY));
    std::optional<int> target;
    if (row >= 0)
        target = FGridModel->RecIdAt(row);
    FOrder->doCustomSortingDragDrop(UseCustomSorting(), source, target);
    FGridModel->Refresh();
    // After the refresh the rows have moved, so the current book is found again by its record id
    // and the keyboard stays on the book that was dragged.
    grdBooks->setCurrentRecId(source);
}

void TMainForm::doMoveCurrentBook(int ADelta)
{
    if (!UseCustomSorting())
        return;
    // Works through the same call as a drop. With the list A, B, C and B current, up puts B in
    // front of A and gives B, A, C; down puts C in front of B and gives A, C, B. At either end of
    // the list, or without a current row, nothing happens.
    const int row = grdBooks->currentIndex().isValid() ? grdBooks->currentIndex().row() : -1;
    if (row < 0)
        return;
    // The id is read before the move, since the row number means another book afterwards.
    const int current = FGridModel->RecIdAt(row);
    // Up: the book goes in front of the one above it. Down: the one below
    // goes in front of it. Both are what the same drop would do.
    if (ADelta < 0 && row > 0)
        FOrder->doCustomSortingDragDrop(true, current, FGridModel->RecIdAt(row - 1));
    else if (ADelta > 0 && row + 1 < FGridModel->rowCount())
        FOrder->doCustomSortingDragDrop(true, FGridModel->RecIdAt(row + 1), current);
    else
        return;
    FGridModel->Refresh();
    grdBooks->setCurrentRecId(current);
}

void TMainForm::doSelectAllBooks()
{
    FMarks->doSelectAllBooks();
}

void TMainForm::doUnselectAllBooks()
{
    FMarks->doUnselectAllBooks();
}

void TMainForm::doDeleteSelectedBooks()
{
    FMarks->doDeleteSelectedBooks(*FQuestions);
}

// --- presentation ---------------------------------------------------------------------

void TMainForm::doTogglePreview()
{
    // The new value has to be saved before doReadSettings, which loads the settings again and
    // would otherwise bring the old value back.
    FSettings.setViewPreviews(!FSettings.FViewPreviews);
    FSettings.SaveSettings();
    doReadSettings();
}

void TMainForm::doCopyToClipboard()
{
    const QString text = FGridModel->ClipboardText();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Cleared even when there is nothing to copy, so that an earlier text is not pasted in the
    // belief that it came from the list.
    clipboard->clear();
    if (!text.isEmpty())
        clipboard->setText(text);
}

// Loads the stored settings and brings the log-in entry, the window and the zoom in line with
// them. It runs again after the settings dialog and after a toggle of the preview. The zoom goes
// through doShowZoom, because a value just loaded needs neither saving nor announcing.
void TMainForm::doReadSettings()
{
    FSettings.LoadSettings();
    StartupTrace::Mark("settings read");
    ApplyStartWithWindows(FSettings);
    StartupTrace::Mark("log-in entry");
    doApplySettings();
    doShowZoom(TextZoom::Load());
}

void TMainForm::doSetZoom(int APercent)
{
    // Nothing is saved or spoken when the size stays the same, for example on a reset at normal
    // size.
    if (APercent == grdBooks->Zoom())
        return;
    doShowZoom(APercent);
    TextZoom::Save(APercent);
    FAnnouncer->Announce(tr("Textstorlek %1 %").arg(APercent));
}

void TMainForm::doShowZoom(int APercent)
{
    grdBooks->setZoom(APercent);
    // Relies on Steps running from the smallest to the largest value: at the last step only
    // smaller is offered, at the first only larger.
    FActions.actZoomIn->setEnabled(APercent < TextZoom::Steps.back());
    FActions.actZoomOut->setEnabled(APercent > TextZoom::Steps.front());
}

void TMainForm::doApplySettings()
{
    grdBooks->setViewPreviews(FSettings.FViewPreviews);
    // The images are first built here, when the settings have named their set. The button sizes
    // follow from them.
    doAdjustIconSizes();
    grdBooks->setAcceptsReorder(FSettings.FUseCustomSorting);
    FActions.actMoveUp->setVisible(FSettings.FUseCustomSorting);
    FActions.actMoveDown->setVisible(FSettings.FUseCustomSorting);
    // The settings may name another download folder, so the watch is pointed at the current one.
    if (FWatching)
        FFolderWatch->Watch(ActiveDownloadFolder());
    doScheduleUpdate();
}

void TMainForm::doShowSettings()
{
    {
        // The inner block ends the dialog before the settings are read again. That reading happens
        // after a cancelled dialog too, so the window goes by what is stored. Start at log-in is
        // turned on only when the dialog was accepted with the box ticked.
        TSettingsForm dialog(this);
        dialog.setStartWithWindowsSwitchedOff(IsStartWithWindowsSwitchedOff());
        if (dialog.ShowModal(FSettings) == QDialog::Accepted && dialog.StartWithWindowsTicked())
            TurnStartWithWindowsOn();
    }
    doReadSettings();
}

void TMainForm::doAdjustIconSizes()
{
    FIcons->doAdjustIconSizes(this, FSettings.FStrictLook);
    const QSize icon = FIcons->LogicalSize();
    // Square buttons around the images, 50 pixels wider with a drop-down.
    const int side = std::max(Scaled(this, 55), icon.height() + Scaled(this, 16));
    // At 120 dpi an image 32 high gives max(55, 48) = 55, and one 48 high gives max(55, 64) = 64;
    // the button with the menu is then 114 wide. The toolbar's height is set from the same side
    // below, so the buttons are not cut off.
    for (QToolButton *button : pnlTop->findChildren<QToolButton *>()) {
        button->setIconSize(icon);
        button->setFixedSize(side + (button->menu() ? 50 : 0), side);
    }
    pnlTop->setFixedHeight(side + 2 * Scaled(this, 4));
    // Covers the card buttons that exist now. Those made later get the size in
    // doPopulateDestination.
    for (TDestinationButton *button : DestinationButtons())
        button->setIconSize(icon);
}

// --- the enabling rules -----------------------------------------------------------------

int TMainForm::DestinationControlCount() const
{
    // Counts the button for all cards as well, unlike CardButtons, which leaves it out.
    return int(DestinationButtons().size());
}

void TMainForm::doScheduleUpdate()
{
    if (!FUpdateTimer.isActive())
        FUpdateTimer.start();
}

// The one place where the enabled states are worked out, always afresh from the table, the buttons
// and the flags. It can therefore be called at any time and any number of times. Code that changes
// FRunning or FContentHeld calls it directly, and table changes come through doScheduleUpdate.
void TMainForm::alMainUpdate()
{
    const int marked = FGridModel->MarkedCount();
    const int records = FGridModel->rowCount();
    // Needs exactly one destination button and at least one marked book. One button and three
    // marks turn it on; two buttons and three marks, or one button and no mark, leave it off.
    const bool go = DestinationControlCount() == 1 && marked > 0;
    // While a run, an erase or an eject works on the cards, nothing else
    // may start on them or on the book files.
    FActions.actGo->setEnabled(go && !FRunning);
    FActions.actCopyHere->setEnabled(go && !FRunning);
    FActions.actSelectAll->setEnabled(records > 0);
    FActions.actUnselectAll->setEnabled(records > 0);
    FActions.actDeleteBook->setEnabled(marked > 0 && !FRunning);
    FActions.actDeleteAll->setEnabled(!FRunning);
    FActions.actEject->setEnabled(!FRunning);
    FActions.actShowCardContents->setEnabled(!FRunning && !CardButtons().isEmpty());
    doUpdateFit();
    // Grid and welcome page take turns: one of them shows, or neither while the content is held.
    const bool gridVisible = tblBooks.RecordCount() > 0 && !FContentHeld;
    grdBooks->setVisible(gridVisible);
    if (FWelcomeView)
        FWelcomeView->setVisible(!gridVisible && !FContentHeld);
    // The list's first books take the keyboard, on the current book, from
    // wherever it was (the cards, the welcome page): the list is the work.
    if (gridVisible && !FGridShown) {
        // Only on the change from hidden to shown, which FGridShown remembers. Without that test
        // each update would pull the keyboard back to the list while the user works elsewhere.
        grdBooks->EnsureCurrentRow();
        grdBooks->setFocus(Qt::OtherFocusReason);
    }
    FGridShown = gridVisible;
    const bool canMove = FSettings.FUseCustomSorting && records > 1;
    FActions.actMoveUp->setEnabled(canMove);
    FActions.actMoveDown->setEnabled(canMove);
}

// --- command handlers ---------------------------------------------------------------------

void TMainForm::actGoExecute()
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("actGoExecute"));
    try {
        // Exceptions are caught here, as in the other handlers that can fail, because Qt does not
        // support one passing out of a slot through its message loop.
        doGo();
    } catch (const std::exception &e) {
        doShowError(e);
    }
}

void TMainForm::actSelectAllExecute()
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("actSelectAllExecute"));
    doSelectAllBooks();
}

void TMainForm::actUnselectAllExecute()
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("actUnselectAllExecute"));
    doUnselectAllBooks();
}

void TMainForm::actOpenDownloadFolderExecute()
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("actOpenDownloadFolderExecute"));
    TrUtils::Execute(ActiveDownloadFolder());
}

void TMainForm::actDeleteBookExecute()
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("actDeleteBookExetute"));
    try {
        doDeleteSelectedBooks();
    } catch (const std::exception &e) {
        doShowError(e);
    }
}

void TMainForm::actSettingsExecute()
{
    doShowSettings();
}

void TMainForm::actCopyToClipboardExecute()
{
    doCopyToClipboard();
}

void TMainForm::actTogglePreviewExecute()
{
    doTogglePreview();
}

// --- copy-run host ------------------------------------------------------------------------

int TMainForm::GridSelectedCount() const
{
    return FGridModel->MarkedCount();
}

QString TMainForm::FocusedBookId() const
{
    const TBookRecord *row = tblBooks.FindByRecId(grdBooks->FocusedRecId());
    // An empty id when no book has the focus or its record is gone from the table.
    return row ? row->id : QString();
}

// --- destinations ---------------------------------------------------------------------------

void TMainForm::doCheckForCard()
{
    FDestinations->doCheckForCard();
    // The buttons themselves are not touched here: the list reports a change with ButtonsChanged,
    // which leads to doPopulateDestination. Only the caption is set after each check.
    lblDestinationCaption->setVisible(FDestinations->CaptionVisible());
}

// Reads the buttons from the layout, so the result is in the order they stand on the screen. The
// caption label and the gaps are passed over, since the cast gives null for them.
QList<TDestinationButton *> TMainForm::DestinationButtons() const
{
    QList<TDestinationButton *> buttons;
    auto *layout = pnlDestination->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *button = qobject_cast<TDestinationButton *>(layout->itemAt(i)->widget()))
            buttons.append(button);
    }
    return buttons;
}

void TMainForm::doClearDestinations()
{
    // The loop runs over a list of its own, so taking buttons out of the layout does not disturb
    // it. Deleting a button also deletes its menu, which is its child.
    for (TDestinationButton *button : DestinationButtons()) {
        pnlDestination->layout()->removeWidget(button);
        delete button;
    }
    lblDestinationCaption->setVisible(FDestinations->CaptionVisible());
    doScheduleUpdate();
}

// Builds all buttons anew from the destination list, so no pointer to a card button outlasts a
// change of cards. Code that needs a card later has to copy its path or roots first.
void TMainForm::doPopulateDestination()
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("doPopulateDestination"));
    auto *layout = static_cast<QHBoxLayout *>(pnlDestination->layout());
    doClearDestinations();
    try {
        for (const TDestinationEntry &entry : FDestinations->Entries()) {
            Logger()->Information(TrCaller(this), QStringLiteral("Creating drive button"));
            auto *button = new TDestinationButton(pnlDestination, entry.Name, QIcon());
            FIcons->Bind(button, TDestinationButton::DESTINATION_ICON_INDEX);
            button->setIconSize(FIcons->LogicalSize());
            button->setPath(entry.Path);
            button->setRoots(entry.Roots);
            button->setAllDrives(entry.AllDrives);
            button->setNeedToEjectCard(entry.NeedToEjectCard);
            button->setText(entry.Caption);
            button->setAccessibleName(entry.Caption);
            if (entry.AllDrives) {
                Logger()->Information(TrCaller(this), QStringLiteral("Setting all drive button properties"));
                button->setToolTip(AllDrivesQuestion());
                button->setAccessibleDescription(entry.Path);
                connect(button, &QToolButton::clicked, this, [this, button] { doAllDrivesClicked(button); });
                // At the right edge, apart from the cards.
                layout->addSpacing(Scaled(this, 50));
                layout->addWidget(button);
            } else {
                Logger()->Information(TrCaller(this), QStringLiteral("Setting drive button properties: %s"),
                                      {entry.Path});
                button->setDropDownMenu(doCreateDestinationMenu(button));
                // The caption names the card; where it is mounted is told too.
                button->setAccessibleDescription(entry.Path);
                // Put in front of the caption, which moves one place on each time: entries A and B
                // give A, B, caption. The cards thus stand in the order of the list.
                layout->insertWidget(layout->indexOf(lblDestinationCaption), button);
            }
            Logger()->Information(TrCaller(this), QStringLiteral("Assigning drag/drop events"));
            button->OnDragOver = [this](TDestinationButton *ASender, QObject *ASource) {
                return OnDragOverDestination(ASender, ASource);
            };
            button->OnDragDrop = [this](TDestinationButton *ASender, QObject *ASource) {
                OnDragDropDestination(ASender, ASource);
            };
            // Qt does not show a child by itself when it is created on a parent that is already
            // visible.
            button->show();
        }
    } catch (const std::exception &e) {
        // A failure is only logged. The buttons made so far stay, and the caption, the
        // announcements and the update still follow.
        Logger()->Exception(TrCaller(this), QStringLiteral("Failed to populate destinations: %s"),
                            {QString::fromUtf8(e.what())});
    }
    lblDestinationCaption->setVisible(FDestinations->CaptionVisible());
    doAnnounceCardChanges();
    doScheduleUpdate();
}

// Each card has its own menu, but all of them hold the same shared actions. A shared action does
// not know its card, so the menu records it when it opens. The test command is made for this one
// menu and carries its button with it.
QMenu *TMainForm::doCreateDestinationMenu(TDestinationButton *AButton)
{
    auto *menu = new QMenu(AButton);
    menu->setObjectName(QStringLiteral("popDestination"));
    menu->addAction(FActions.actCopyHere);
    menu->addSeparator();
    menu->addAction(FActions.actOpenInExplorer);
    menu->addAction(FActions.actShowCardContents);
    menu->addAction(FActions.actEject);
    menu->addSeparator();
    menu->addAction(FActions.actDeleteAll);
    QAction *test = menu->addAction(TCardTestDialog::CommandText());
    test->setObjectName(QStringLiteral("actTestCard"));
    connect(test, &QAction::triggered, this, [this, AButton] { doTestCard(AButton->getPath(), AButton->text()); });
    // The commands act on the card whose menu is showing.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, AButton, test] {
        // Two notes for two lookups: the menu is what doGetDropDownDestinationButton compares
        // with, and the button is what actShowCardContentsExecute takes first.
        FLastDestinationMenu = menu;
        FMenuCard = AButton;
        alMainUpdate();
        // This action belongs to the menu and is not in FActions, so alMainUpdate does not reach
        // it. It is set each time the menu opens.
        test->setEnabled(!FRunning);
    });
    // A command chosen in the menu runs right after it closes; the same
    // command from its key afterwards asks which card is meant anew.
    connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { FMenuCard = nullptr; }); });
    return menu;
}

TDestinationButton *TMainForm::doGetDropDownDestinationButton(QAction *AAction) const
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("doGetDropDownDestinationButton"));
    // The menu that showed last among those holding the action.
    if (!AAction)
        return nullptr;
    // A shared action is tied to the window and to the menu of every card. The cast drops the
    // window, and the comparison finds the one menu that was opened last. The result is null when
    // no card menu has been opened, and the callers then do nothing.
    for (QObject *object : AAction->associatedObjects()) {
        auto *menu = qobject_cast<QMenu *>(object);
        if (menu && menu == FLastDestinationMenu)
            return TDestinationButton::PopupComponent(menu);
    }
    return nullptr;
}

bool TMainForm::doHasNeedToEjectCard() const
{
    return FDestinations->doHasNeedToEjectCard();
}

bool TMainForm::OnDragOverDestination(TDestinationButton *ASender, QObject *ASource) const
{
    Q_UNUSED(ASender);
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("OnDragOverDestination"));
    // Only books dragged from this grid are taken, and none while work on a card is going on.
    return ASource == grdBooks && !FRunning;
}

void TMainForm::OnDragDropDestination(TDestinationButton *ASender, QObject *ASource)
{
    Q_UNUSED(ASource);
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("OnDragDropDestination"));
    // The run starts once the drop is over, so its questions do not open
    // inside the drag.
    const QStringList roots = ASender->Roots();
    // The roots are copied before the call is queued, because a change of cards can delete the
    // button before the call runs.
    QMetaObject::invokeMethod(
        this,
        [this, roots] {
            try {
                doExtractBooks(roots, true);
            } catch (const std::exception &e) {
                doShowError(e);
            }
        },
        Qt::QueuedConnection);
}

void TMainForm::doAllDrivesClicked(TDestinationButton *AButton)
{
    if (FRunning)
        return;
    if (FQuestions->Ask(AllDrivesQuestion(), TQuestionButtons::YesNo) != TQuestionAnswer::Yes)
        return;
    try {
        // Passes true for deleting the sources, as a drop on a card does; "copy here" in the
        // card's menu passes false.
        doExtractBooks(AButton->Roots(), true);
    } catch (const std::exception &e) {
        doShowError(e);
    }
}

// --- the copy run -----------------------------------------------------------------------------

// The run knows its steps (the checks, the question, the unpacking, the
// end); the window starts it and shows what it reports.
void TMainForm::doGo()
{
    FCopyRun->doGo();
}

void TMainForm::doExtractBooks(const QStringList &ADestinations, bool ADeleteSources)
{
    FCopyRun->doExtractBooks(ADestinations, ADeleteSources);
}

void TMainForm::StartInBackground(const TCopyPlan &APlan, std::function<void()> AExecute, std::function<void()> AFinish)
{
    // The range is set before the position and both before the panel shows, so the bar begins at
    // zero for this plan. A plan without books only erases and gets the erasing text; one with
    // three books gets the start text for 3.
    pnlProgress->setMaximum(APlan.maximum);
    pnlProgress->setPosition(0);
    const QString start = APlan.books.empty() ? TProgressPanel::ErasingText()
                                              : TProgressPanel::StartText(int(APlan.books.size()));
    doRunInBackground(TCopyRun::ErasingStep(), start, TCopyRun::DoneMessage(), std::move(AExecute), std::move(AFinish));
}

void TMainForm::doAnnounce(const QString &AText)
{
    // The same text goes three ways: to the status line for the eye, to the description of the
    // progress panel, and to the announcer to be spoken.
    lblStatus->Announce(AText);
    pnlProgress->setAccessibleDescription(AText);
    FAnnouncer->Announce(AText);
}

// Compares the cards now with those last spoken of, by path, and tells the difference. The entry
// for all cards is left out, as it is no card.
void TMainForm::doAnnounceCardChanges()
{
    QMap<QString, QString> cards;
    for (const TDestinationEntry &entry : FDestinations->Entries()) {
        if (!entry.AllDrives)
            cards.insert(entry.Path, entry.Caption);
    }
    // The first call only takes note of the cards, so those present at the start are not announced
    // as just put in.
    if (!FCardsHeard) {
        FCardsHeard = cards;
        return;
    }
    // Returns without renewing FCardsHeard, so that changes during a run are told when it ends. A
    // card taken out and put back at the same path meanwhile is not mentioned at all.
    if (FRunning)
        return;
    for (auto it = FCardsHeard->constBegin(); it != FCardsHeard->constEnd(); ++it) {
        if (!cards.contains(it.key()))
            FAnnouncer->Announce(tr("Minneskortet %1 har tagits bort").arg(it.value()));
    }
    for (auto it = cards.constBegin(); it != cards.constEnd(); ++it) {
        if (!FCardsHeard->contains(it.key()))
            FAnnouncer->Announce(tr("Minneskortet %1 har satts i").arg(it.value()));
    }
    FCardsHeard = cards;
}

void TMainForm::doAnnounceNewBooks(const QSet<QString> &ABefore)
{
    // With a and b before and a, b, c, d now, two books are new. Nothing is said while another
    // program is active, and it is not made up for later, since the next scan starts from the
    // table as it is then.
    int added = 0;
    for (const TBookRecord &row : tblBooks.Rows()) {
        if (!ABefore.contains(row.id.toLower()))
            ++added;
    }
    if (added == 0 || !IsApplicationActive())
        return;
    FAnnouncer->Announce(added == 1 ? tr("1 ny bok i nedladdningsmappen")
                                    : tr("%1 nya böcker i nedladdningsmappen").arg(added));
}

// Runs AWork on another thread while the window shows the progress, then ends the run on the
// window's side. AWork must not touch widgets. AAfterwards may be empty, as it is for erase and
// eject. Callers check FRunning first, since only one run is tracked.
void TMainForm::doRunInBackground(const QString &AStep, const QString &AStartText, const QString &ADoneText,
                                  std::function<void()> AWork, std::function<void()> AAfterwards)
{
    // Raised before anything else, so that the scans, drops and updates that follow already see
    // the run. The book poll stays off until the end.
    FRunning = true;
    tmrCheckForBooks->stop();
    pnlProgress->setStep(AStep);
    pnlProgress->show();
    pnlProgress->doPlace();
    doAnnounce(AStartText);
    alMainUpdate();
    FRunThread = RunInBackground(this, std::move(AWork),
                                 [this, ADoneText, after = std::move(AAfterwards)](std::exception_ptr AError) {
                                     FRunThread = nullptr;
                                     FProgress->Apply();
                                     pnlProgress->hide();
                                     // Lowered before the steps below, because
                                     // doAnnounceCardChanges returns early and alMainUpdate keeps
                                     // the commands disabled while it is set.
                                     FRunning = false;
                                     if (FPolling)
                                         tmrCheckForBooks->start();
                                     // The cards may have been marked while the run wrote to them.
                                     const std::vector<TDestinationEntry> entries = FDestinations->Entries();
                                     const QList<TDestinationButton *> buttons = DestinationButtons();
                                     // Pairs buttons and entries by position. This holds while the
                                     // layout keeps the order of the list: the cards are inserted
                                     // in list order and the button for all cards stands after
                                     // them, so its entry has to be the last one.
                                     for (qsizetype i = 0; i < buttons.size() && i < qsizetype(entries.size()); ++i)
                                         buttons.at(i)->setNeedToEjectCard(entries.at(size_t(i)).NeedToEjectCard);
                                     bool ok = !AError;
                                     // An error of the work is thrown again here, so that it and
                                     // an error of the closing step take the same way: spoken,
                                     // shown and reported as not ok. The done text is spoken only
                                     // when both have succeeded.
                                     try {
                                         if (AError)
                                             std::rethrow_exception(AError);
                                         if (after)
                                             after();
                                         doAnnounce(ADoneText);
                                     } catch (const std::exception &e) {
                                         ok = false;
                                         doAnnounce(TProgressPanel::FailedText(QString::fromUtf8(e.what())));
                                         doShowError(e);
                                     }
                                     doAnnounceCardChanges();
                                     alMainUpdate();
                                     // The keyboard goes on in the book list, or on the welcome page that
                                     // stands in for an empty list.
                                     if (grdBooks->isVisible()) {
                                         grdBooks->EnsureCurrentRow();
                                         grdBooks->setFocus();
                                     } else {
                                         doFocusWelcomePage();
                                     }
                                     // Sent last, when the buttons, the actions and the keyboard
                                     // are in their final state.
                                     emit CopyRunFinished(ok);
                                 });
}

void TMainForm::actCopyHereExecute()
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("actCopyHereExecute"));
    TDestinationButton *button = doGetDropDownDestinationButton(FActions.actCopyHere);
    if (!button || FRunning)
        return;
    if (FQuestions->Ask(TCopyRun::CopyHereQuestion(), TQuestionButtons::YesNo) != TQuestionAnswer::Yes)
        return;
    try {
        doExtractBooks(button->Roots(), false);
    } catch (const std::exception &e) {
        doShowError(e);
    }
}

void TMainForm::actDeleteAllExecute()
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("actDeleteAllExecute"));
    TDestinationButton *button = doGetDropDownDestinationButton(FActions.actDeleteAll);
    if (!button || FRunning)
        return;
    if (FQuestions->Ask(TCardHousekeeping::EraseQuestion(), TQuestionButtons::YesNo) != TQuestionAnswer::Yes)
        return;
    try {
        // The path is taken from the button now, as the worker must not touch a widget.
        // CheckErasable comes before the run, so a card it refuses with an exception gives an
        // error box and no progress panel.
        const QString path = button->getPath();
        TCardHousekeeping::CheckErasable(path);
        TCardHousekeeping *housekeeping = FHousekeeping.get();
        doRunInBackground(TProgressPanel::ErasingText(), TProgressPanel::ErasingText(), tr("Minneskortet är tömt"),
                          [housekeeping, path] { housekeeping->doEraseDestination(path); });
    } catch (const std::exception &e) {
        doShowError(e);
    }
}

void TMainForm::actEjectExecute()
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("actEjectExecute"));
    TDestinationButton *button = doGetDropDownDestinationButton(FActions.actEject);
    if (!button || FRunning)
        return;
    // Ejecting asks no question first. The worker gets a copy of the path, because the button may
    // be gone before it has finished.
    const QString path = button->getPath();
    TCardHousekeeping *housekeeping = FHousekeeping.get();
    doRunInBackground(tr("Mata ut"), tr("Matar ut minneskortet"), tr("Minneskortet är utmatat"),
                      [housekeeping, path] { housekeeping->doEjectDrive(path); });
}

void TMainForm::doUpdateFit()
{
    std::vector<TFitBook> books;
    QStringList key;
    int order = 0;
    for (const int recId : BookListOrder(tblBooks)) {
        const TBookRecord &row = *tblBooks.FindByRecId(recId);
        if (!row.selected)
            continue;
        // Numbers the marked books in list order, from 1: with A and C marked and B not, A gets 1
        // and C gets 2.
        books.push_back({row.title, row.filename, row.id, ++order});
        key << row.filename;
    }
    // A run changes the cards' room as it goes; its own check has spoken.
    const QList<TDestinationButton *> cards = books.empty() || FRunning ? QList<TDestinationButton *>() : CardButtons();
    // The key gathers what the answer depends on: the marked files, the sorting setting, and each
    // card's path and free space. alMainUpdate comes here often, and with an unchanged key the
    // check of the cards is skipped.
    key << QString::number(int(FSettings.FUseCustomSorting));
    for (TDestinationButton *card : cards)
        key << card->getPath() << QString::number(platform::GetDriveSpace(ToFileName(card->getPath())).available);
    const QString joined = key.join(QLatin1Char('\n'));
    if (joined == FFitKey)
        return;
    FFitKey = joined;
    // One text for each card, joined with blanks. Without marked books or during a run the list of
    // cards is empty, so the text is empty and the label is hidden.
    QStringList texts;
    for (TDestinationButton *card : cards)
        texts << TCardFitTexts::Text(CheckCardFit(card->getPath(), books, FSettings.FUseCustomSorting, FRoomCache),
                                     card->text());
    const QString text = texts.join(QLatin1Char(' '));
    lblFit->setText(text);
    lblFit->setAccessibleName(text);
    lblFit->setVisible(!text.isEmpty());
    // Heard after the hint on arriving at "Starta".
    const QString hint = FActions.actGo->toolTip();
    // Built from the action's own hint each time and not from the button's last description, which
    // would grow with every update.
    btnGo->setAccessibleDescription(text.isEmpty() ? hint : hint + QLatin1Char(' ') + text);
}

QList<TDestinationButton *> TMainForm::CardButtons() const
{
    QList<TDestinationButton *> cards;
    for (TDestinationButton *button : DestinationButtons()) {
        if (!button->IsAllDrives())
            cards.append(button);
    }
    return cards;
}

void TMainForm::actShowCardContentsExecute()
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("actShowCardContentsExecute"));
    if (FRunning)
        return;
    // The card of the menu, else the card button the keyboard is on, else
    // the only card.
    TDestinationButton *card = FMenuCard;
    if (!card) {
        auto *focused = qobject_cast<TDestinationButton *>(focusWidget());
        const QList<TDestinationButton *> cards = CardButtons();
        // A focused card button wins over the count. With the keyboard elsewhere, a single card is
        // taken; with none or several the user is asked to choose, and told the key.
        card = focused && !focused->IsAllDrives() ? focused : cards.size() == 1 ? cards.front() : nullptr;
        if (!card) {
            doAnnounce(tr("Välj ett minneskort: gå till kortets knapp och tryck %1")
                           .arg(FActions.actShowCardContents->shortcut().toString(QKeySequence::NativeText)));
            return;
        }
    }
    try {
        TCardContentsDialog dialog(card->getPath(), card->text(), *FQuestions, *FAnnouncer, this);
        dialog.exec();
    } catch (const std::exception &e) {
        doShowError(e);
    }
    card->setFocus();
}

void TMainForm::doTestCard(const QString &ARoot, const QString &ACard)
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("doTestCard"), {ARoot});
    if (FRunning)
        return;
    // The test uses the same flag as a run, so the commands for the card are off until the dialog
    // reports Finished. That signal has to come on every way out of the dialog, or they stay off.
    FRunning = true;
    alMainUpdate();
    auto *dialog = new TCardTestDialog(ARoot, ACard, *FAnnouncer, this);
    // open() returns at once and the dialog lives on after this method, so it deletes itself when
    // it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &TCardTestDialog::Finished, this, [this] {
        FRunning = false;
        alMainUpdate();
    });
    dialog->open();
    dialog->Start();
}

void TMainForm::actOpenInExplorerExecute()
{
    const IrLogTracerPtr trace = Logger()->Trace(TrCaller(this), QStringLiteral("actOpenInExplorerExecute"));
    // Without a card menu that was opened there is no button, and the command does nothing.
    if (TDestinationButton *button = doGetDropDownDestinationButton(FActions.actOpenInExplorer))
        TrUtils::Execute(button->getPath());
}
