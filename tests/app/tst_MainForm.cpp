// The main window with the book grid: the scan through the window, book
// files shown through the download folder's watch alone, the preview toggle
// and the settings file, start at log-in through the settings dialog,
// reordering by drop and by keyboard, the clipboard command and the
// grid/welcome switch.
#include "Announcer.h"
#include "BookGenerator.h"
#include "BookGridView.h"
#include "BookRecords.h"
#include "MainForm.h"
#include "SettingsForm.h"

#include "Autostart.h"
#include "KnownFolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

QString SettingsFile()
{
    // The path is put together here without TSettings, so the tests see what has reached the disk
    // and not what the window holds in memory.
    return QDir(QString::fromStdString(platform::LocalAppDataFolder().string()))
        .filePath(QStringLiteral("Vantor AB/Tellmo/tellmo-minneskort.conf"));
}

// A file that is absent or is not JSON gives an empty object, in which a missing key reads as
// false through toBool().
QJsonObject ReadSettingsFile()
{
    QFile file(SettingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void WriteSettings(const QString &ADownloads, bool ACustomSorting, bool APreviews = false)
{
    TSettings settings;
    // Loading first keeps the values that are not set below as the file has them, such as start at
    // log-in. The own folder counts once the switch for the system's download folder is off, so
    // both are set together.
    settings.LoadSettings();
    settings.setUseWindowsDownloadFolder(false);
    settings.setCustomDownloadFolder(ADownloads);
    settings.setUseCustomSorting(ACustomSorting);
    settings.setViewPreviews(APreviews);
    settings.SaveSettings();
}

TBookRecord Book(const QString &AId, const QString &ATitle, int AOrder)
{
    // The author is the same for all, so a test tells its books apart by title and id, and AOrder
    // alone gives their place under custom sorting.
    return testsupport::BookRecord(AId, ATitle, QStringLiteral("Anna"), AOrder, TFileState::Available);
}

// Reads the model and so gives the rows as the grid shows them; OrderOf reads the table behind it.
// The reorder tests compare both, as an order number can change without a row moving.
QStringList ShownTitles(const TMainForm &AForm)
{
    QStringList titles;
    const TBookGridModel &model = AForm.GridModel();
    for (int row = 0; row < model.rowCount(); ++row)
        titles << model.RecordAt(row)->title;
    return titles;
}

// Takes the first row with the title, so titles must be unique within a test; -1 means there is no
// such book.
int OrderOf(const TMainForm &AForm, const QString &ATitle)
{
    for (const TBookRecord &row : AForm.BookTable().Rows()) {
        if (row.title == ATitle)
            return row.order;
    }
    return -1;
}

int RowOf(const TMainForm &AForm, const QString &ATitle)
{
    // A title that is not shown gives -1, which is no valid row for RowCentre or RecIdAt; callers
    // ask for books they have put there.
    const QStringList titles = ShownTitles(AForm);
    return int(titles.indexOf(ATitle));
}

// Opens the settings dialog through the window and lets AInteract act on it
// while it runs; a dialog left open is cancelled.
void RunSettingsDialog(TMainForm &AForm, const std::function<void(TSettingsForm &)> &AInteract)
{
    // Queued before doShowSettings, which returns when the dialog is closed: the lambda runs
    // inside the dialog's own loop. AInteract may be held by reference because this function is
    // still waiting at that time.
    QTimer::singleShot(0, &AForm, [&AInteract] {
        auto *dialog = qobject_cast<TSettingsForm *>(QApplication::activeModalWidget());
        // A failed check inside the lambda leaves the lambda alone, not the test function; QtTest
        // still records the failure.
        QVERIFY(dialog);
        AInteract(*dialog);
        // AInteract may already have closed the dialog with OK. Otherwise it is rejected here, or
        // doShowSettings would go on waiting.
        if (dialog->isVisible())
            dialog->reject();
    });
    AForm.doShowSettings();
}

QPoint RowCentre(const TMainForm &AForm, int ARow)
{
    // The point is in the viewport's coordinates, the ones a click sent to viewport() uses, and
    // the same point serves as the drop position. The row must exist and be laid out, so the
    // window is shown first.
    return AForm.Grid()->visualRect(AForm.GridModel().index(ARow, int(TBookColumn::author))).center();
}

// A book written under a temporary name and renamed when complete, as
// browsers save downloads.
void Download(const QString &AFolder, const QString &AName, const QString &AId, const QString &ATitle)
{
    testsupport::TBookSpec spec;
    spec.identifier = AId;
    spec.title = ATitle;
    // The book is complete under the .part name before it gets its real one, so a scan set off by
    // the rename finds a whole file and not a half-written one.
    const QString part = QDir(AFolder).filePath(AName + QStringLiteral(".part"));
    testsupport::WriteBook(part, spec);
    // QFile::rename does not replace an existing file, so AName must be new in the folder.
    QVERIFY(QFile::rename(part, QDir(AFolder).filePath(AName)));
}

// Long enough for any scan here, well short of never.
constexpr int kWatchTimeoutMs = 10000;

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests that need no folder of their own. The scan test removes the books it
    // writes here; tests that leave files behind use a local folder instead.
    QTemporaryDir FDownloads;

    // A shown, active window over three books A (1), B (2), C (3).
    void ShowWithThreeBooks(TMainForm &AForm, bool ACustomSorting)
    {
        WriteSettings(FDownloads.path(), ACustomSorting);
        AForm.doReadSettings();
        // The records go straight into the table with no scan and no files behind them, which
        // gives known ids and the orders 1, 2 and 3.
        AForm.BookTable().Append(Book(QStringLiteral("CA1"), QStringLiteral("A"), 1));
        AForm.BookTable().Append(Book(QStringLiteral("CA2"), QStringLiteral("B"), 2));
        AForm.BookTable().Append(Book(QStringLiteral("CA3"), QStringLiteral("C"), 3));
        AForm.show();
        AForm.activateWindow();
        // Key presses and focus need an active window. A failure here returns from this helper,
        // not from the test that called it.
        QVERIFY(QTest::qWaitForWindowActive(&AForm));
        // With books in the table this update brings the grid forward in place of the welcome
        // page, so that the clicks and keys that follow reach it.
        AForm.alMainUpdate();
    }

private slots:
    void initTestCase()
    {
        // Fixed before a window is made, so that the results do not hang on the locale of the
        // machine.
        QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
        QVERIFY(FDownloads.isValid());
    }

    // The tests find the window's controls by their object names: each name
    // is there once, on an object of the control's kind, from the start.
    void controlsAreFoundByTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        // The kind is compared with class names in the meta object, and base classes count:
        // "QWidget" accepts any widget, while "TBookGridView" asks for that class or one derived
        // from it.
        const std::pair<const char *, const char *> controls[] = {
            {"pnlTop", "QWidget"},         {"pnlDestination", "QWidget"},     {"lblDestinationCaption", "QLabel"},
            {"lblFit", "QLabel"},          {"pnlProgress", "TProgressPanel"}, {"lblStatus", "QLabel"},
            {"grdBooks", "TBookGridView"}, {"btnGo", "QToolButton"},          {"btnSettings", "QToolButton"},
            {"popBooks", "QMenu"},         {"tmrCheckForBooks", "QTimer"},    {"tmrCheckForDestinations", "QTimer"},
        };
        for (const auto &[name, kind] : controls)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind);
    }

    void controlsAreFoundByTheirNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        TMainForm form;
        // Asks for all matches, because findChild would return the first one and hide a name used
        // twice. The window is neither shown nor given its settings, so the controls must come
        // from its constructor.
        const QList<QObject *> found = form.findChildren<QObject *>(name);
        QCOMPARE(found.size(), 1);
        QVERIFY2(found.front()->inherits(qPrintable(kind)), found.front()->metaObject()->className());
    }

    void scanFillsGridOffTheMainThread()
    {
        WriteSettings(FDownloads.path(), false);
        testsupport::TBookSpec first;
        first.identifier = QStringLiteral("CA100");
        first.title = QStringLiteral("Första");
        testsupport::WriteBook(QDir(FDownloads.path()).filePath(QStringLiteral("forsta.zip")), first);
        testsupport::TBookSpec second;
        second.identifier = QStringLiteral("CA200");
        second.title = QStringLiteral("Andra");
        testsupport::WriteBook(QDir(FDownloads.path()).filePath(QStringLiteral("andra.zip")), second);

        TMainForm form;
        form.doReadSettings();
        form.alMainUpdate();
        // isHidden() is asked because this window is not shown: isVisible() would be false for
        // both children and could not tell which of them the window has chosen.
        QVERIFY(form.Grid()->isHidden());
        QVERIFY(!form.WelcomeView()->isHidden());
        QVERIFY(!form.Actions().actSelectAll->isEnabled());

        // Created before the scan starts, so that its end cannot be missed.
        QSignalSpy finished(&form, &TMainForm::ScanFinished);
        form.doPopulateSource();
        // Still scanning when the call has returned: the work goes on elsewhere and its result
        // arrives through the event loop that wait() runs.
        QVERIFY(form.IsScanning());
        QVERIFY(finished.wait(10000));
        QCOMPARE(form.BookTable().RecordCount(), 2);
        form.alMainUpdate();
        QVERIFY(!form.Grid()->isHidden());
        QVERIFY(form.WelcomeView()->isHidden());
        QVERIFY(form.Actions().actSelectAll->isEnabled());
        // Found books are marked.
        QCOMPARE(form.GridModel().MarkedCount(), 2);

        QFile::remove(QDir(FDownloads.path()).filePath(QStringLiteral("forsta.zip")));
        QFile::remove(QDir(FDownloads.path()).filePath(QStringLiteral("andra.zip")));
        // The same spy serves again, since wait() waits for a further signal and not for the one
        // already recorded. This scan finds an empty folder and must take both records out.
        form.doPopulateSource();
        QVERIFY(finished.wait(10000));
        QCOMPARE(form.BookTable().RecordCount(), 0);
        form.alMainUpdate();
        QVERIFY(form.Grid()->isHidden());
        QVERIFY(!form.Actions().actUnselectAll->isEnabled());
    }

    // The list's first books take the keyboard, on the current book, from
    // wherever it was. Books a later scan adds while the window is active
    // are announced; those of the first scan are the list itself, not news.
    void newBooksTakeTheFocusAndAreAnnounced()
    {
        QTemporaryDir downloads;
        QVERIFY(downloads.isValid());
        WriteSettings(downloads.path(), false);
        const auto addBook = [&](const QString &AId) {
            testsupport::WriteBookTitledById(QDir(downloads.path()).filePath(AId + QStringLiteral(".zip")), AId);
        };
        TMainForm form;
        auto *btnSettings = form.findChild<QToolButton *>(QStringLiteral("btnSettings"));
        QVERIFY(btnSettings);
        form.doReadSettings();
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.alMainUpdate();
        QSignalSpy finished(&form, &TMainForm::ScanFinished);
        // Watches the announcer and not the screen reader, so the test needs no assistive
        // technology running.
        QSignalSpy announced(&form.Announcer(), &TAnnouncer::Announced);
        const auto scan = [&] {
            form.doPopulateSource();
            QVERIFY(finished.wait(10000));
            form.alMainUpdate();
        };

        // The empty folder uses up the first scan. CA1 therefore comes with a later one and is
        // news, although it is the list's first book.
        scan();
        QVERIFY(form.Grid()->isHidden());
        addBook(QStringLiteral("CA1"));
        scan();
        QVERIFY(form.Grid()->hasFocus());
        QCOMPARE(form.Grid()->CurrentRecId(), form.GridModel().RecIdAt(0));
        QCOMPARE(announced.count(), 1);
        // takeFirst() also empties the spy, so the next count starts from zero; without it the two
        // later books would give a count of 2 and not 1. They are announced together in one text.
        QCOMPARE(announced.takeFirst().first().toString(), QStringLiteral("1 ny bok i nedladdningsmappen"));

        // Two more while the focus is elsewhere: announced, the focus stays.
        btnSettings->setFocus();
        addBook(QStringLiteral("CA2"));
        addBook(QStringLiteral("CA3"));
        scan();
        QCOMPARE(form.BookTable().RecordCount(), 3);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.takeFirst().first().toString(), QStringLiteral("2 nya böcker i nedladdningsmappen"));
        QVERIFY(!form.Grid()->hasFocus());
        // A scan that finds nothing new says nothing.
        scan();
        QCOMPARE(announced.count(), 0);
    }

    void booksOfTheFirstScanAreNoNews()
    {
        QTemporaryDir downloads;
        QVERIFY(downloads.isValid());
        WriteSettings(downloads.path(), false);
        // Written before the window exists, so the first scan finds it. The grid takes the focus
        // just as in the test above, but nothing is announced.
        testsupport::WriteBook(QDir(downloads.path()).filePath(QStringLiteral("bok.zip")), testsupport::TBookSpec());
        TMainForm form;
        form.doReadSettings();
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QSignalSpy finished(&form, &TMainForm::ScanFinished);
        QSignalSpy announced(&form.Announcer(), &TAnnouncer::Announced);
        form.doPopulateSource();
        QVERIFY(finished.wait(10000));
        form.alMainUpdate();
        QCOMPARE(form.BookTable().RecordCount(), 1);
        QVERIFY(form.Grid()->hasFocus());
        QCOMPARE(announced.count(), 0);
    }

    // With both polls off, the download folder's watch alone brings new
    // book files in and takes removed ones out, also a file that comes
    // while a scan is still busy (one held open by another process keeps
    // it waiting for half a second).
    void bookFilesShowThroughTheWatch()
    {
        QTemporaryDir downloads;
        QVERIFY(downloads.isValid());
        WriteSettings(downloads.path(), false);
        testsupport::TBookSpec spec;
        spec.identifier = QStringLiteral("CA9");
        spec.title = QStringLiteral("Hålls öppen");
        const QString held = QDir(downloads.path()).filePath(QStringLiteral("halls.zip"));
        testsupport::WriteBook(held, spec);
        TMainForm form;
        auto *tmrCheckForBooks = form.findChild<QTimer *>(QStringLiteral("tmrCheckForBooks"));
        QVERIFY(tmrCheckForBooks);
        form.doReadSettings();
        // Starts the watch alone. The timer is checked here and again at the end, so a book that
        // appears without a call to doPopulateSource can be credited to the watch.
        form.doWatchForChanges(true);
        QVERIFY(!tmrCheckForBooks->isActive());

        Download(downloads.path(), QStringLiteral("Boken.zip"), QStringLiteral("CA1"), QStringLiteral("Ny bok"));
        QTRY_VERIFY_WITH_TIMEOUT(ShownTitles(form).contains(QStringLiteral("Ny bok")), kWatchTimeoutMs);
        // The scan must be over before the next step, so that doPopulateSource begins a new one
        // that meets the held file.
        QTRY_VERIFY_WITH_TIMEOUT(!form.IsScanning(), kWatchTimeoutMs);

        QProcess holder;
        // The argument after the script becomes $0, here the held file. The shell opens it as
        // descriptor 3 and reports ready; exec then turns the shell into sleep, which keeps the
        // descriptor open.
        holder.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; echo ready; exec sleep 60"), held});
        // Waiting for the word "ready" makes sure the file is open before the scan starts;
        // otherwise the scan could pass it without delay.
        QVERIFY(holder.waitForReadyRead(10000));
        // Puts the window into a busy scan. The file downloaded next arrives in the middle of it,
        // and its change must lead to another look at the folder once this scan is done.
        form.doPopulateSource();
        QVERIFY(form.IsScanning());
        Download(downloads.path(), QStringLiteral("Andra.zip"), QStringLiteral("CA2"),
                 QStringLiteral("Under skanning"));
        QTRY_VERIFY_WITH_TIMEOUT(ShownTitles(form).contains(QStringLiteral("Under skanning")), kWatchTimeoutMs);
        // Ends the process well before its 60 seconds are over; waiting for it lets the test go on
        // with the file released.
        holder.kill();
        holder.waitForFinished();

        QVERIFY(QFile::remove(QDir(downloads.path()).filePath(QStringLiteral("Boken.zip"))));
        QTRY_VERIFY_WITH_TIMEOUT(!ShownTitles(form).contains(QStringLiteral("Ny bok")), kWatchTimeoutMs);
        QVERIFY(!tmrCheckForBooks->isActive());
    }

    // The watch follows the folder of the settings: a switch shows the
    // other folder's books at once, and a folder made after the start is
    // watched from the next scan on.
    void watchFollowsTheFolderSetting()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString first = root.filePath(QStringLiteral("Första"));
        const QString later = root.filePath(QStringLiteral("Senare"));
        QVERIFY(QDir().mkpath(first));
        Download(first, QStringLiteral("a.zip"), QStringLiteral("CA1"), QStringLiteral("I första"));
        // The settings name a folder that has not been made, while the other one already holds a
        // book; that book must stay out of the list until the settings point to it.
        WriteSettings(later, false);
        TMainForm form;
        auto *tmrCheckForBooks = form.findChild<QTimer *>(QStringLiteral("tmrCheckForBooks"));
        QVERIFY(tmrCheckForBooks);
        form.doReadSettings();
        form.doWatchForChanges(true);

        // The folder does not exist yet; the poll's scan arms the watch once it does.
        QVERIFY(QDir().mkpath(later));
        QSignalSpy finished(&form, &TMainForm::ScanFinished);
        // Stands in for the poll, which is off in this test. The folder is still empty, so the
        // scan's use here is to find that it exists.
        form.doPopulateSource();
        QVERIFY(finished.wait(kWatchTimeoutMs));
        Download(later, QStringLiteral("b.zip"), QStringLiteral("CA2"), QStringLiteral("I senare"));
        QTRY_COMPARE_WITH_TIMEOUT(ShownTitles(form), QStringList{QStringLiteral("I senare")}, kWatchTimeoutMs);

        // The file is rewritten behind the running window, and doReadSettings is the one call that
        // follows: it must both scan the new folder and move the watch there. Comparing the whole
        // list also shows that the other folder's book is gone.
        WriteSettings(first, false);
        form.doReadSettings();
        QTRY_COMPARE_WITH_TIMEOUT(ShownTitles(form), QStringList{QStringLiteral("I första")}, kWatchTimeoutMs);
        // Shows that the watch moved too: the switch itself could explain the first book, but this
        // one comes after it.
        Download(first, QStringLiteral("c.zip"), QStringLiteral("CA3"), QStringLiteral("Också i första"));
        QTRY_COMPARE_WITH_TIMEOUT(ShownTitles(form).size(), 2, kWatchTimeoutMs);
        QVERIFY(!tmrCheckForBooks->isActive());
    }

    void previewToggleRewritesSettings()
    {
        WriteSettings(FDownloads.path(), false, false);
        TMainForm form;
        form.doReadSettings();
        // Checks the starting state on disk, so that the true read after the trigger is known to
        // come from the toggle.
        QCOMPARE(ReadSettingsFile().value(QStringLiteral("viewPreviews")).toBool(), false);
        QVERIFY(!form.Grid()->ViewPreviews());

        form.Actions().actTogglePreview->trigger();
        QCOMPARE(ReadSettingsFile().value(QStringLiteral("viewPreviews")).toBool(), true);
        QVERIFY(form.Grid()->ViewPreviews());
        // The state survives a restart.
        TMainForm again;
        again.doReadSettings();
        QVERIFY(again.Grid()->ViewPreviews());

        form.Actions().actTogglePreview->trigger();
        QCOMPARE(ReadSettingsFile().value(QStringLiteral("viewPreviews")).toBool(), false);
        QVERIFY(!form.Grid()->ViewPreviews());
    }

    // Start at log-in that the user turned off on the desktop stays off at
    // every reading of the settings and through the settings dialog left as
    // it shows; ticking the box there turns it back on.
    void startAtLogInSwitchedOffOnTheDesktop()
    {
        const std::string title = "Tellmo Vuzoruzize";
        WriteSettings(FDownloads.path(), false);
        // WriteSettings has no argument for this value, so it is set in a second pass, which loads
        // the file first to keep the folder just written.
        TSettings settings;
        settings.LoadSettings();
        settings.setStartWithWindows(true);
        settings.SaveSettings();
        TMainForm form;
        // Reading the settings also brings the desktop's autostart entry in line with them, so the
        // entry exists from here on.
        form.doReadSettings();
        QVERIFY(platform::AutostartEntryExists(title));
        {
            // The inner scope closes the file, and so writes out the added line, before the
            // settings are read again. Hidden=true in an autostart entry tells the desktop not to
            // start the program.
            QFile entry(QString::fromStdString(platform::AutostartFile(title).string()));
            QVERIFY(entry.open(QIODevice::Append));
            entry.write("Hidden=true\n");
        }
        form.doReadSettings();
        QVERIFY(platform::AutostartEntrySwitchedOff(title));

        const auto box = [](TSettingsForm &ADialog) {
            return ADialog.findChild<QCheckBox *>(QStringLiteral("edStartWithWindows"));
        };
        const auto ok = [](TSettingsForm &ADialog) {
            ADialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        };
        RunSettingsDialog(form, [&](TSettingsForm &ADialog) {
            // The box shows what really happens at log-in, not the stored wish: it is unticked
            // although the setting is still true.
            QVERIFY(!box(ADialog)->isChecked());
            ok(ADialog);
        });
        QVERIFY(platform::AutostartEntrySwitchedOff(title));
        // OK with the box left alone must not be taken for the user's choice to turn the setting
        // off, so the stored value stays true and the entry stays switched off.
        QVERIFY(form.Settings().FStartWithWindows);

        RunSettingsDialog(form, [&](TSettingsForm &ADialog) {
            // One click ticks the box, as it was shown unticked. This is a real change, so OK must
            // clear the mark in the entry, and a later reading must not bring it back.
            box(ADialog)->click();
            ok(ADialog);
        });
        QVERIFY(platform::AutostartEntryExists(title));
        QVERIFY(!platform::AutostartEntrySwitchedOff(title));
        form.doReadSettings();
        QVERIFY(!platform::AutostartEntrySwitchedOff(title));
    }

    void dropReorders_data()
    {
        QTest::addColumn<bool>("customSorting");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");    // empty: below the last row
        QTest::addColumn<QList<int>>("orders"); // of A, B, C afterwards
        QTest::addColumn<QStringList>("shown");
        // The dragged book takes the target's order, and the other books from that order on move
        // up by one: C gets 1, A goes from 1 to 2 and B from 2 to 3.
        QTest::newRow("C on A") << true << "C"
                                << "A" << QList<int>{2, 3, 1} << QStringList{"C", "A", "B"};
        // A takes order 3 and C moves on to 4, while B keeps 2. Nothing fills the gap at 1, and A
        // lands before C, not after it.
        QTest::newRow("A on C") << true << "A"
                                << "C" << QList<int>{3, 2, 4} << QStringList{"B", "A", "C"};
        // The numbers change to 2, 3 and 4, but the rows stay as they were, since A already stood
        // right before B.
        QTest::newRow("A on B") << true << "A"
                                << "B" << QList<int>{2, 3, 4} << QStringList{"A", "B", "C"};
        QTest::newRow("below the rows") << true << "A"
                                        << "" << QList<int>{1, 2, 3} << QStringList{"A", "B", "C"};
        QTest::newRow("custom sorting off") << false << "C"
                                            << "A" << QList<int>{1, 2, 3} << QStringList{"A", "B", "C"};
    }

    void dropReorders()
    {
        QFETCH(bool, customSorting);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QList<int>, orders);
        QFETCH(QStringList, shown);
        TMainForm form;
        ShowWithThreeBooks(form, customSorting);
        // The press on the source row makes it the dragged book.
        QTest::mouseClick(form.Grid()->viewport(), Qt::LeftButton, {}, RowCentre(form, RowOf(form, source)));
        QPoint drop;
        if (target.isEmpty()) {
            const QPoint last = RowCentre(form, 2);
            // Three row heights below the middle of the last row lies in the grid's empty area.
            // The check that follows makes sure the point is still inside the viewport, so the
            // drop misses the rows but not the grid.
            drop = QPoint(last.x(), last.y() + 3 * form.Grid()->rowHeight(2));
            QVERIFY(drop.y() < form.Grid()->viewport()->height());
        } else {
            drop = RowCentre(form, RowOf(form, target));
        }
        // The drop handler is called directly, with no real drag; it knows the source from the
        // click above, so that click must come first.
        form.doCustomSortingDragDrop(form.Grid(), drop.x(), drop.y());
        QCOMPARE((QList<int>{OrderOf(form, "A"), OrderOf(form, "B"), OrderOf(form, "C")}), orders);
        QCOMPARE(ShownTitles(form), shown);
    }

    void keyboardMoves_data()
    {
        QTest::addColumn<bool>("customSorting");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QStringList>("shown");
        // The same orders as the drops: C on A, and A on C.
        QTest::newRow("C up twice") << true << "C" << int(Qt::Key_Up) << 2 << QStringList{"C", "A", "B"};
        QTest::newRow("A down") << true << "A" << int(Qt::Key_Down) << 1 << QStringList{"B", "A", "C"};
        // B passes C, the last book, so a move down can reach the end of the list although a drop
        // on a row puts the book before that row.
        QTest::newRow("B down") << true << "B" << int(Qt::Key_Down) << 1 << QStringList{"A", "C", "B"};
        QTest::newRow("A up at the top") << true << "A" << int(Qt::Key_Up) << 1 << QStringList{"A", "B", "C"};
        QTest::newRow("C down at the end") << true << "C" << int(Qt::Key_Down) << 1 << QStringList{"A", "B", "C"};
        QTest::newRow("custom sorting off") << false << "C" << int(Qt::Key_Up) << 1 << QStringList{"A", "B", "C"};
    }

    void keyboardMoves()
    {
        QFETCH(bool, customSorting);
        QFETCH(QString, current);
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(QStringList, shown);
        TMainForm form;
        ShowWithThreeBooks(form, customSorting);
        form.Grid()->setFocus();
        // The record id is taken before the moves, because the row number belongs to another book
        // afterwards.
        const int recId = form.GridModel().RecIdAt(RowOf(form, current));
        form.Grid()->setCurrentRecId(recId);
        // Each press moves the current book one row, so the second press works only if the book is
        // still current after the first: C goes from A, B, C over A, C, B to C, A, B.
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(form.Grid(), Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(ShownTitles(form), shown);
        // The moved book stays the current one.
        if (customSorting)
            QCOMPARE(form.Grid()->CurrentRecId(), recId);
    }

    void copyToClipboardByKeyboard()
    {
        TMainForm form;
        ShowWithThreeBooks(form, false);
        // A known old text, so that the comparison below cannot pass on something left in the
        // clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("gammalt"));
        form.Grid()->setFocus();
        // Unmark B with a click; Ctrl+C copies the marked books in list order.
        QTest::mouseClick(form.Grid()->viewport(), Qt::LeftButton, {}, RowCentre(form, 1));
        QTest::keyClick(form.Grid(), Qt::Key_C, Qt::ControlModifier);
        // The books start out marked, so the click leaves A and C. Each line ends in a carriage
        // return and a line feed, the last one too.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A av Anna (CA1)\r\nC av Anna (CA3)\r\n"));
        // With nothing marked the clipboard ends up empty.
        form.Actions().actUnselectAll->trigger();
        // The two lines from the first copy are still in the clipboard, so an empty text shows
        // that the command cleared it and did not just do nothing.
        QTest::keyClick(form.Grid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    void markAllSkipsGreyBooks()
    {
        TMainForm form;
        ShowWithThreeBooks(form, false);
        TBookRecord grey = Book(QStringLiteral("CA4"), QStringLiteral("D"), 4);
        // Set after the record is built, because Book() makes available ones; the record keeps its
        // state as a plain int, hence the cast.
        grey.state = int(TFileState::Unavailable);
        form.BookTable().Append(grey);
        // The marks are cleared first, so that the count of 3 out of 4 books comes from Ctrl+A and
        // not from the marks the books started with.
        form.Actions().actUnselectAll->trigger();
        QCOMPARE(form.GridModel().MarkedCount(), 0);
        QTest::keyClick(form.Grid(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(form.GridModel().MarkedCount(), 3);
        QVERIFY(!form.BookTable().FindById(QStringLiteral("CA4"))->selected);
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_MainForm.moc"
