// The main window's start-up sequence and its life in the background, with
// python3-dbusmock's notification daemon on a private session bus: the
// start-up notification, a second copy, a missing download folder, restoring
// from a notification, the close and quit questions, and the reminder of
// waiting books.
#include "BookGenerator.h"
#include "BookGridView.h"
#include "FakeMounts.h"
#include "LogCapture.h"
#include "MainForm.h"
#include "MockNotifications.h"
#include "PrivateBus.h"
#include "ShellTexts.h"
#include "TrayIcon.h"
#include "WebSites.h"
#include "WelcomeView.h"

#include "rActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <tuple>
#include <utility>

namespace {

// Drives a real TMainForm against a mock notification daemon and checks questions, notifications,
// timers and visibility from the outside. QtTest calls init before a test function or data row,
// which sets up a new download folder, bus and mock, so notification ids start again at 1. A test
// then gets a form from makeForm, may replace its hooks, and calls AfterConstruction, which runs
// the start-up checks; hooks, settings and files have to be in place before that call. Modal
// questions block the calling code, so a TAnswerer created beforehand answers them from its timer.
// Scans finish later and notifications cross the bus, hence the signal spies and retrying checks.
const QString kReminder = QStringLiteral("Det finns nedladdade minneskortsböcker. Klicka här för att kopiera dem");

// Loads the stored settings first so that saving changes just the two folder values and keeps the
// rest. The form works from the saved settings, so call this before the form runs its start-up
// checks.
void WriteSettings(const QString &ADownloads)
{
    TSettings settings;
    settings.LoadSettings();
    settings.setUseWindowsDownloadFolder(false);
    settings.setCustomDownloadFolder(ADownloads);
    settings.SaveSettings();
}

// Answers the program's questions: every message box that opens is recorded
// and answered with the next answer (No when none is left); any other dialog
// (the settings dialog) is closed as the user would close it.
class TAnswerer : public QObject
{
public:
    // The timer starts here, so the object must exist before the call that opens a dialog. That
    // call blocks in the dialog's own event loop, and the 10 ms ticks reach poll from inside that
    // loop.
    explicit TAnswerer(QList<QMessageBox::StandardButton> AAnswers = {},
                       std::function<void(QMessageBox::StandardButton)> ABeforeAnswer = {})
        : FAnswers(std::move(AAnswers))
        , FBeforeAnswer(std::move(ABeforeAnswer))
    {
        connect(&FTimer, &QTimer::timeout, this, &TAnswerer::poll);
        FTimer.start(10);
    }

    // Texts, Buttons and Icons grow together, one entry per message box, so the same index in all
    // three describes the same question.
    QStringList Texts;
    QList<QMessageBox::StandardButtons> Buttons;
    QList<QMessageBox::Icon> Icons;
    // Counts dialogs that are not message boxes; they are rejected and take no answer from
    // FAnswers.
    int OtherDialogs = 0;

private:
    // Handles the active modal widget once, then waits for a different one. A tick that finds no
    // modal widget, or the one already handled, does nothing.
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == FLast)
            return;
        FLast = modal;
        // QMessageBox is itself a QDialog, so it has to be tested for first; otherwise questions
        // would be counted as other dialogs and rejected.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            Texts.append(box->text());
            Buttons.append(box->standardButtons());
            Icons.append(box->icon());
            const QMessageBox::StandardButton answer = FAnswers.isEmpty() ? QMessageBox::No : FAnswers.takeFirst();
            // Runs before the click is queued, so whatever the callback changes is in place by the
            // time the program sees the answer.
            if (FBeforeAnswer)
                FBeforeAnswer(answer);
            // button() gives null when the box does not offer the chosen answer; the escape button
            // is then clicked, so the box does not stay open and hang the test. The click is
            // queued, so poll returns before the dialog starts to close.
            QAbstractButton *button = box->button(answer);
            QMetaObject::invokeMethod(button ? button : box->escapeButton(), &QAbstractButton::click,
                                      Qt::QueuedConnection);
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            ++OtherDialogs;
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    }

    QList<QMessageBox::StandardButton> FAnswers;
    std::function<void(QMessageBox::StandardButton)> FBeforeAnswer;
    // A QPointer turns null when the dialog is destroyed. A later dialog that happens to get the
    // same address is therefore still seen as new.
    QPointer<QWidget> FLast;
    QTimer FTimer;
};

// The main window's two polling timers, found by their object names as a
// test finds a control; null where one is missing.
std::pair<QTimer *, QTimer *> pollTimers(const TMainForm &AForm)
{
    return {AForm.findChild<QTimer *>(QStringLiteral("tmrCheckForBooks")),
            AForm.findChild<QTimer *>(QStringLiteral("tmrCheckForDestinations"))};
}

} // namespace

class TestStartupSequence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void normalStart();
    void pollNowShowsCardsAndBooks();
    void contentFollowsFirstScan_data();
    void contentFollowsFirstScan();
    void secondCopyEndsWithoutTimers();
    void missingDownloadFolder_data();
    void missingDownloadFolder();
    void notificationRestoresMinimisedWindow();
    void closeAndQuitQuestions_data();
    void closeAndQuitQuestions();
    void reminderWhileInTheBackground();

private:
    QList<TMockNotifications::Notify> notifiesWithBody(const QString &ABody) const;
    // A form whose start-up checks wait without blocking and see no other copy.
    std::unique_ptr<TMainForm> makeForm();

    std::unique_ptr<QTemporaryDir> m_downloads;
    std::unique_ptr<TPrivateBus> m_bus;
    std::unique_ptr<TMockNotifications> m_mock;
    // Milliseconds of the waits the start-up checks asked for, in order. They are recorded and not
    // slept.
    QList<int> m_waits;
};

// The default locale applies to QLocale objects made afterwards, so it is set once here, before
// the first form exists.
void TestStartupSequence::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
}

// The mock is built on the bus, so the old mock is dropped before its bus is replaced. The bus
// address goes into the environment before a test makes its form, so that the form's notifications
// reach this mock and not the user's desktop.
void TestStartupSequence::init()
{
    PRIVATEBUS_SKIP_IF_UNAVAILABLE();
    m_downloads = std::make_unique<QTemporaryDir>();
    QVERIFY(m_downloads->isValid());
    WriteSettings(m_downloads->path());
    m_mock.reset();
    m_bus = std::make_unique<TPrivateBus>();
    QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
    m_mock = std::make_unique<TMockNotifications>(*m_bus);
    QVERIFY2(m_mock->isValid(), qPrintable(m_mock->errorString()));
    m_waits.clear();
}

// Objects waiting in deleteLater are destroyed first, while the bus they may still use exists. The
// mock goes next, then the bus it was built on.
void TestStartupSequence::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_mock.reset();
    m_bus.reset();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Both hooks are set before AfterConstruction, which the caller runs. A test that wants a refused
// start replaces the probe in between. The wait hook captures this test object and writes to
// m_waits.
std::unique_ptr<TMainForm> TestStartupSequence::makeForm()
{
    auto form = std::make_unique<TMainForm>();
    form->StartupChecks().setAnotherCopyProbe([] { return false; });
    form->StartupChecks().setWait([this](int AMilliseconds) { m_waits << AMilliseconds; });
    return form;
}

// Matches the whole body exactly. A notification still on its way is not in the list, so callers
// expecting one retry the check.
QList<TMockNotifications::Notify> TestStartupSequence::notifiesWithBody(const QString &ABody) const
{
    QList<TMockNotifications::Notify> result;
    for (const TMockNotifications::Notify &n : m_mock->notifyCalls()) {
        if (n.body == ABody)
            result << n;
    }
    return result;
}

void TestStartupSequence::normalStart()
{
    // No question is expected. If one opened anyway, it would be answered No and recorded, so the
    // test would fail on Texts instead of hanging.
    TAnswerer answerer;
    auto form = makeForm();
    // The timers already exist after construction and belong to the form, so these pointers are
    // valid only as long as the form is.
    auto [tmrCheckForBooks, tmrCheckForDestinations] = pollTimers(*form);
    QVERIFY(tmrCheckForBooks);
    QVERIFY(tmrCheckForDestinations);
    form->AfterConstruction();

    QVERIFY(!form->IsTerminating());
    QVERIFY(answerer.Texts.isEmpty());
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Tellmo Vuzoruzize"));
    QTRY_COMPARE(notifiesWithBody(ShellTexts::Started()).size(), 1);
    const TMockNotifications::Notify started = notifiesWithBody(ShellTexts::Started()).constFirst();
    QCOMPARE(started.summary, QStringLiteral("Tellmo Vuzoruzize"));
    QVERIFY(started.actions.contains(QStringLiteral("RESTOREAPP")));
    QVERIFY(tmrCheckForBooks->isActive());
    QCOMPARE(tmrCheckForBooks->interval(), 5000);
    QVERIFY(tmrCheckForDestinations->isActive());
    QCOMPARE(tmrCheckForDestinations->interval(), 3000);
    QVERIFY(qobject_cast<TWelcomeView *>(form->WelcomeView()) != nullptr);
    QCOMPARE(form->Actions().actLegimus->URL(), TWebSites::URL_LEGIMUS());
    QCOMPARE(form->Actions().actMTM->URL(), TWebSites::URL_MTM());
    QCOMPARE(form->Actions().actTellmo->URL(), TWebSites::URL_TELLMO());
    QVERIFY(!form->Actions().actCopyToBucket->isVisible());
    QVERIFY(form->TrayIcon().TrayIcon()->isVisible());
    // A start without another copy asks for no wait; compare the 5000 ms in
    // secondCopyEndsWithoutTimers.
    QVERIFY(m_waits.isEmpty());

    // The window withdraws its notifications when it goes.
    form.reset();
    // Id 1 is the start-up notification, the first one sent to this test's new mock.
    QCOMPARE(m_mock->closedIds(), QList<uint>{1});
}

// After the first frame the cards and the books are looked at once, as the
// timers' ticks would; the timers go on from there. A refused start polls
// nothing.
void TestStartupSequence::pollNowShowsCardsAndBooks()
{
    // The card and the book are in place before either form is made. The refused form thus has
    // something to find, and its zero count shows that it did not look.
    TFakeMounts mounts;
    QVERIFY(mounts.isValid());
    mounts.addCard(TFakeMounts::TDisk::RemovableUsb, QStringLiteral("KORT"));
    testsupport::TBookSpec book;
    book.identifier = QStringLiteral("CA4711");
    testsupport::WriteBook(QDir(m_downloads->path()).filePath(QStringLiteral("bok.zip")), book);

    auto refused = makeForm();
    auto [tmrCheckForBooks, tmrCheckForDestinations] = pollTimers(*refused);
    QVERIFY(tmrCheckForBooks);
    QVERIFY(tmrCheckForDestinations);
    refused->StartupChecks().setAnotherCopyProbe([] { return true; });
    refused->AfterConstruction();
    QVERIFY(refused->IsTerminating());
    // The call must be harmless on a terminating form: no card button appears and neither timer is
    // started.
    refused->doPollNow();
    QCOMPARE(refused->DestinationControlCount(), 0);
    QVERIFY(!tmrCheckForBooks->isActive());
    QVERIFY(!tmrCheckForDestinations->isActive());
    // The two timer pointers dangle from here until they are assigned again from the second form.
    refused.reset();

    TAnswerer answerer;
    auto form = makeForm();
    std::tie(tmrCheckForBooks, tmrCheckForDestinations) = pollTimers(*form);
    QVERIFY(tmrCheckForBooks);
    QVERIFY(tmrCheckForDestinations);
    form->AfterConstruction();
    // Start-up by itself shows neither card nor book, so the counts after doPollNow come from that
    // call.
    QCOMPARE(form->DestinationControlCount(), 0);
    QCOMPARE(form->BookTable().RecordCount(), 0);
    // Connected before the poll, so that the end of the scan cannot be missed.
    QSignalSpy scanned(form.get(), &TMainForm::ScanFinished);
    form->doPollNow();
    QCOMPARE(form->DestinationControlCount(), 1); // the card's button, at once
    QVERIFY(tmrCheckForDestinations->isActive());
    QVERIFY(!tmrCheckForBooks->isActive()); // the scan runs
    QVERIFY(scanned.wait(20000));
    QCOMPARE(form->BookTable().RecordCount(), 1);
    // The book timer is stopped while a scan runs and started again when it ends, so its ticks do
    // not start a second scan on top of the first.
    QVERIFY(tmrCheckForBooks->isActive());
    QCOMPARE(tmrCheckForBooks->interval(), 5000);
}

// The first frame shows neither the book list nor the welcome page: the
// first scan brings the one that is right, and the keyboard to the first
// book. A refused start, which polls nothing, holds nothing either.
void TestStartupSequence::contentFollowsFirstScan_data()
{
    QTest::addColumn<bool>("withBook");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a book") << true << false;
    QTest::newRow("empty folder") << false << false;
    // The folder holds a book here too, so a scan started by mistake would have something to show.
    QTest::newRow("refused start") << true << true;
}

void TestStartupSequence::contentFollowsFirstScan()
{
    QFETCH(bool, withBook);
    QFETCH(bool, refused);
    if (withBook) {
        testsupport::TBookSpec book;
        book.identifier = QStringLiteral("CA4711");
        testsupport::WriteBook(QDir(m_downloads->path()).filePath(QStringLiteral("bok.zip")), book);
    }
    TAnswerer answerer;
    auto form = makeForm();
    // Has to come before AfterConstruction, which asks the probe.
    if (refused)
        form->StartupChecks().setAnotherCopyProbe([] { return true; });
    form->AfterConstruction();
    QCOMPARE(form->IsTerminating(), refused);
    // Holding comes before show(), so the first visible frame already lacks both the list and the
    // welcome page.
    form->doHoldContentUntilScanned();
    if (!refused)
        form->show();
    QVERIFY(form->IsContentHeld());
    QVERIFY(form->Grid()->isHidden());
    // The welcome view may still be null at this point. After a finished scan it is required, and
    // is used below without this check.
    if (form->WelcomeView())
        QVERIFY(form->WelcomeView()->isHidden());

    QSignalSpy scanned(form.get(), &TMainForm::ScanFinished);
    form->doPollNow();
    // With no scan coming, doPollNow itself has to release the hold, or the content would stay
    // hidden.
    if (refused) {
        QVERIFY(!form->IsContentHeld());
        QCOMPARE(scanned.size(), 0);
        return;
    }
    QVERIFY(form->IsContentHeld()); // the scan runs on its thread
    QVERIFY(scanned.wait(20000));
    QVERIFY(!form->IsContentHeld());
    QCOMPARE(form->BookTable().RecordCount(), withBook ? 1 : 0);
    QCOMPARE(form->Grid()->isHidden(), !withBook);
    QCOMPARE(form->WelcomeView()->isHidden(), withBook);
    auto *welcome = qobject_cast<TWelcomeView *>(form->WelcomeView());
    QVERIFY(welcome);
    // The keyboard belongs to whichever view is shown: the grid with a book, the welcome view's
    // plain page without one.
    QWidget *const expected = withBook ? static_cast<QWidget *>(form->Grid()) : welcome->PlainPage();
    QVERIFY(expected);
    // focusWidget() names the child that has, or would get, the focus within this window, so the
    // check does not need the window to be active. It is retried because the focus may move after
    // the scan signal.
    QTRY_COMPARE(form->focusWidget(), expected);
}

void TestStartupSequence::secondCopyEndsWithoutTimers()
{
    TLogCaptureScope capture;
    Logger()->setLogLevel(TrLogLevel::Debug);
    Logger()->AddProvider(capture.sink);
    TAnswerer answerer;
    auto form = makeForm();
    auto [tmrCheckForBooks, tmrCheckForDestinations] = pollTimers(*form);
    QVERIFY(tmrCheckForBooks);
    QVERIFY(tmrCheckForDestinations);
    form->StartupChecks().setAnotherCopyProbe([] { return true; });
    form->AfterConstruction();

    QVERIFY(form->IsTerminating());
    // Writes out what the logger still holds, so that the sink has the line before it is searched.
    Logger()->Flush();
    QVERIFY(capture.sink->Lines().join(u'\n').contains(QStringLiteral("Another instance is running, exiting")));
    QTRY_COMPARE(notifiesWithBody(ShellTexts::AlreadyRunning()).size(), 1);
    // Unlike the start-up notification, this one offers no RESTOREAPP action.
    QVERIFY(notifiesWithBody(ShellTexts::AlreadyRunning()).constFirst().actions.isEmpty());
    // One wait of 5 seconds is asked for before the copy ends; the hook records it, so the test
    // does not take that long.
    QCOMPARE(m_waits, QList<int>{5000});
    QVERIFY(!tmrCheckForBooks->isActive());
    QVERIFY(!tmrCheckForDestinations->isActive());
    // Checked once the other notification has arrived, so that the bus has had time to deliver.
    QVERIFY(notifiesWithBody(ShellTexts::Started()).isEmpty());
    QVERIFY(answerer.Texts.isEmpty());
}

// The columns hold the answers in order, whether the folder appears on Yes, the number of
// questions expected, and whether the program goes on. In the second row Yes opens the settings
// dialog, which is closed with nothing changed; the folder is still missing, so a second question
// follows and No ends the start: two questions, one other dialog.
void TestStartupSequence::missingDownloadFolder_data()
{
    QTest::addColumn<QList<int>>("answers"); // QMessageBox buttons
    QTest::addColumn<bool>("fixedOnYes");    // the user names an existing folder
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("runs");

    QTest::newRow("No ends the program") << QList<int>{QMessageBox::No} << false << 1 << false;
    QTest::newRow("Yes, still missing, asked again, No")
        << QList<int>{QMessageBox::Yes, QMessageBox::No} << false << 2 << false;
    QTest::newRow("Yes, then the folder exists") << QList<int>{QMessageBox::Yes} << true << 1 << true;
}

void TestStartupSequence::missingDownloadFolder()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, fixedOnYes);
    QFETCH(int, questions);
    QFETCH(bool, runs);

    const QString missing = QDir(m_downloads->path()).filePath(QStringLiteral("Hämtade"));
    // Replaces the existing folder that init saved with one that has not been created.
    WriteSettings(missing);
    QList<QMessageBox::StandardButton> buttons;
    for (const int answer : answers)
        buttons << QMessageBox::StandardButton(answer);
    // Stands in for the user putting things right: the folder is made before the Yes click is
    // delivered, so the next check finds it although the settings dialog is merely rejected.
    TAnswerer answerer(buttons, [&](QMessageBox::StandardButton AAnswer) {
        if (fixedOnYes && AAnswer == QMessageBox::Yes)
            QDir().mkpath(missing);
    });
    auto form = makeForm();
    auto [tmrCheckForBooks, tmrCheckForDestinations] = pollTimers(*form);
    QVERIFY(tmrCheckForBooks);
    QVERIFY(tmrCheckForDestinations);
    // Returns after the last question is answered, since the dialogs run inside this call. The
    // counts below are therefore final and need no retry.
    form->AfterConstruction();

    QCOMPARE(answerer.Texts.size(), questions);
    for (int i = 0; i < questions; ++i) {
        QCOMPARE(answerer.Texts.at(i), ShellTexts::DownloadFolderMissing());
        QCOMPARE(answerer.Buttons.at(i), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(answerer.Icons.at(i), QMessageBox::Question);
    }
    // Every Yes opened the settings dialog.
    QCOMPARE(answerer.OtherDialogs, int(answers.count(int(QMessageBox::Yes))));
    // The timers run exactly when the program goes on; an ended start leaves both stopped.
    QCOMPARE(form->IsTerminating(), !runs);
    QCOMPARE(tmrCheckForBooks->isActive(), runs);
    QCOMPARE(tmrCheckForDestinations->isActive(), runs);
}

void TestStartupSequence::notificationRestoresMinimisedWindow()
{
    auto form = makeForm();
    form->AfterConstruction();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // No tray here: the window stays on the taskbar (tst_TrayIcon brings
    // it back from a tray).
    form->showMinimized();
    QTRY_VERIFY(form->isMinimized());
    // A minimised window still counts as visible in Qt. One that had gone into a tray would be
    // hidden.
    QVERIFY(form->isVisible());

    // Clicked until the window knows the notification's id.
    QDeadlineTimer deadline(15000);
    // The form learns the id from the daemon's reply, and a click signalled before that would not
    // be recognised. The signal is therefore repeated, with 50 ms of event handling in between,
    // for at most 15 seconds. Id 1 is the start-up notification on this test's new mock.
    while (form->isMinimized() && !deadline.hasExpired()) {
        m_mock->emitActionInvoked(1, QStringLiteral("RESTOREAPP"));
        QTest::qWait(50);
    }
    QVERIFY(form->isVisible());
    QVERIFY(!form->isMinimized());
}

void TestStartupSequence::closeAndQuitQuestions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("stays");

    // No tray here, so closing asks the Quit command's question (with a
    // tray: tst_DesktopTray).
    QTest::newRow("close, No") << "close" << int(QMessageBox::No) << ShellTexts::ConfirmQuit() << true;
    QTest::newRow("close, Yes") << "close" << int(QMessageBox::Yes) << ShellTexts::ConfirmQuit() << false;
    QTest::newRow("quit, No") << "quit" << int(QMessageBox::No) << ShellTexts::ConfirmQuit() << true;
    QTest::newRow("quit, Yes") << "quit" << int(QMessageBox::Yes) << ShellTexts::ConfirmQuit() << false;
}

void TestStartupSequence::closeAndQuitQuestions()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, stays);

    auto form = makeForm();
    form->AfterConstruction();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    // Made before the command is given, because both close() and the Quit action block until the
    // question is answered.
    TAnswerer answerer({QMessageBox::StandardButton(answer)});
    if (command == QStringLiteral("close")) {
        // close() returns false when the window refuses to close, which is what No leads to.
        QCOMPARE(form->close(), !stays);
    } else {
        QCOMPARE(form->Actions().actQuit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+Q")));
        form->Actions().actQuit->trigger();
    }
    QCOMPARE(answerer.Texts, QStringList{question});
    QCOMPARE(answerer.Icons, QList<QMessageBox::Icon>{QMessageBox::Question});
    // After Quit was confirmed, a further close() has to succeed silently. Texts staying at one
    // entry proves that no second question was asked.
    if (command == QStringLiteral("quit") && !stays) {
        // The program ends without asking whether to close the window too.
        QVERIFY(form->close());
        QCOMPARE(answerer.Texts.size(), 1);
    }
    QCOMPARE(form->isVisible(), stays);
}

void TestStartupSequence::reminderWhileInTheBackground()
{
    testsupport::TBookSpec book;
    book.identifier = QStringLiteral("CA4711");
    book.title = QStringLiteral("Väntande bok");
    testsupport::WriteBook(QDir(m_downloads->path()).filePath(QStringLiteral("bok.zip")), book);

    auto form = makeForm();
    auto *tmrCheckForBooks = form->findChild<QTimer *>(QStringLiteral("tmrCheckForBooks"));
    QVERIFY(tmrCheckForBooks);
    // The clock hook reads this variable by reference, so the test moves time by assigning to it.
    // It must outlive the form's use of the clock.
    QDateTime now(QDate(2024, 5, 1), QTime(9, 0));
    form->Catalogue().setClock([&] { return now; });
    form->AfterConstruction();
    tmrCheckForBooks->stop(); // the test drives the scans
    QSignalSpy finished(form.get(), &TMainForm::ScanFinished);
    // AMinutes counts from 9:00 and not from the previous scan, so scanAt(10) scans at 9:10. The
    // clock is set before the scan starts, and the result is false if no scan finishes within 20
    // seconds.
    const auto scanAt = [&](int AMinutes) {
        now = QDateTime(QDate(2024, 5, 1), QTime(9, 0)).addSecs(AMinutes * 60);
        form->doPopulateSource();
        return finished.wait(20000);
    };

    // In the background: at once, then every 10 minutes.
    QVERIFY(QApplication::activeWindow() == nullptr);
    QVERIFY(scanAt(0));
    QTRY_COMPARE(notifiesWithBody(kReminder).size(), 1);
    QCOMPARE(notifiesWithBody(kReminder).constFirst().summary, QStringLiteral("Tellmo Vuzoruzize"));
    QVERIFY(notifiesWithBody(kReminder).constFirst().actions.contains(QStringLiteral("RESTOREAPP")));
    QVERIFY(scanAt(5));
    QVERIFY(scanAt(9));
    // Gives a reminder sent by mistake time to arrive, since a count taken at once could miss it.
    QTest::qWait(100);
    QCOMPARE(notifiesWithBody(kReminder).size(), 1);
    // The first reminder came at 9:00. The scans at 9:05 and 9:09 are too early, while 9:10 is
    // exactly 10 minutes later and already enough for the second.
    QVERIFY(scanAt(10));
    QTRY_COMPARE(notifiesWithBody(kReminder).size(), 2);

    // With the window active, none.
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // These scans are 20 and 35 minutes after the last reminder, well past the 10-minute limit, so
    // the active window alone holds the reminder back.
    QVERIFY(scanAt(30));
    QVERIFY(scanAt(45));
    QTest::qWait(100);
    QCOMPARE(notifiesWithBody(kReminder).size(), 2);
}

// PrepareApplication is called before the QApplication is constructed; keep that order. The test
// object is declared after the application and so is destroyed before it.
int main(int argc, char *argv[])
{
    TWelcomeView::PrepareApplication();
    QApplication app(argc, argv);
    TestStartupSequence test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StartupSequence.moc"
