// The destination panel and the copy runs it starts: buttons for one and two
// cards, the enabling rules over cards and marks, and copy runs from the Go
// command, from "Alla", from a card's menu and from a drop, with the
// questions answered as a user would.
#include "BookGenerator.h"
#include "BookGridView.h"
#include "DestinationButton.h"
#include "DestinationErrors.h"
#include "FakeMounts.h"
#include "MainForm.h"
#include "MessageBoxAnswerer.h"
#include "ProgressPanel.h"
#include "StatusLine.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TDisk = TFakeMounts::TDisk;

namespace {

// Puts the settings in the state these tests need and saves them; a window takes them up when
// doReadSettings runs, so a call has to come before that.
void WriteSettings(const QString &ADownloads, bool ACustomSorting = false)
{
    TSettings settings;
    // Loaded first so that SaveSettings writes back the settings not named here as they were
    // loaded.
    settings.LoadSettings();
    settings.setUseWindowsDownloadFolder(false);
    settings.setCustomDownloadFolder(ADownloads);
    settings.setUseCustomSorting(ACustomSorting);
    settings.setAutoEject(false);
    settings.SaveSettings();
}

// The titles in row order, so that the index of a title in the list is its row in the grid model.
// A title that is not there gives -1 from indexOf, which is no valid row.
QStringList Titles(const TMainForm &AForm)
{
    QStringList titles;
    for (int row = 0; row < AForm.GridModel().rowCount(); ++row)
        titles << AForm.GridModel().RecordAt(row)->title;
    return titles;
}

} // namespace

// Each test declares its TFakeMounts before its TMainForm, so the window is destroyed first, while
// the mounts it watches still exist. The usual path is: add cards, build the window, scan the
// books with ShowWithBooks, look for cards with doCheckForCard, queue the answers in a
// TMessageBoxAnswerer, then start the run. The answers must be queued before the key press,
// because the questions are asked before that call returns.
class TestDestinations : public QObject
{
    Q_OBJECT

private:
    // The download folder of the running test. Only init() sets it, and replacing the pointer
    // deletes the former folder with what a test left in it.
    std::unique_ptr<QTemporaryDir> FDownloads;

    // Only builds the path; the file need not exist, so this also serves the checks that a book
    // file is gone.
    QString Download(const QString &AName) const { return QDir(FDownloads->path()).filePath(AName); }

    // Books A (CA1), B (CA2), C (CA3) in the download folder, scanned by
    // the window, which is shown and active.
    void ShowWithBooks(TMainForm &AForm, int ABooks = 3)
    {
        // Three titles, so ABooks may be 0 to 3. Index 1, for example, gives B.zip with the title
        // B and the identifier CA2.
        const QStringList titles{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        for (int i = 0; i < ABooks; ++i) {
            testsupport::TBookSpec spec;
            spec.identifier = QStringLiteral("CA%1").arg(i + 1);
            spec.title = titles.at(i);
            spec.audioFiles = 2;
            spec.audioSize = 20000;
            testsupport::WriteBook(Download(titles.at(i) + QStringLiteral(".zip")), spec);
        }
        // The window must know the download folder before the scan starts, and init() has just
        // written it to the settings.
        AForm.doReadSettings();
        QSignalSpy finished(&AForm, &TMainForm::ScanFinished);
        AForm.doPopulateSource();
        // wait() counts only signals that arrive while it runs, so ScanFinished has to come
        // through the event loop after doPopulateSource has returned. That holds for an empty
        // folder too, which enablingRules uses.
        QVERIFY(finished.wait(10000));
        QCOMPARE(AForm.BookTable().RecordCount(), ABooks);
        AForm.show();
        AForm.activateWindow();
        // Later steps send keys to the window and check which widget has the focus, which depends
        // on the window being active.
        QVERIFY(QTest::qWaitForWindowActive(&AForm));
        AForm.alMainUpdate();
    }

    // AName may reach below the book's folder, as in "A - CA1/ncc.html". The path is neither
    // checked nor created here.
    static QString BookFolder(const TFakeMount &ACard, const QString &AName)
    {
        return QDir(ACard.root).filePath(QStringLiteral("$VRDTB/") + AName);
    }

private slots:
    // Set before any window is built, so that what is formatted with the default locale does not
    // vary with the machine running the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }

    // Qt Test calls this before each test function and again for each data row, so the three rows
    // of goCopiesTheMarkedBooks each start with an empty download folder even though a run deletes
    // book files.
    void init()
    {
        FDownloads = std::make_unique<QTemporaryDir>();
        QVERIFY(FDownloads->isValid());
        WriteSettings(FDownloads->path());
    }

    // With the destination poll off, the mount table's watch alone brings a
    // card's button and takes it away; stopped, it brings nothing.
    void cardShowsThroughTheWatch()
    {
        TFakeMounts mounts;
        TMainForm form;
        auto *tmrCheckForDestinations = form.findChild<QTimer *>(QStringLiteral("tmrCheckForDestinations"));
        QVERIFY(tmrCheckForDestinations);
        auto *lblDestinationCaption = form.findChild<QLabel *>(QStringLiteral("lblDestinationCaption"));
        QVERIFY(lblDestinationCaption);
        // isVisible() is false for every child of a hidden window. Without this the check that the
        // caption is hidden would pass for the wrong reason.
        form.show();
        form.doWatchForChanges(true);
        // Shows that the poll is not running, so the button awaited below can only come from the
        // watch. The same check after the removal shows that the watch did not start it.
        QVERIFY(!tmrCheckForDestinations->isActive());

        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb, QStringLiteral("KORT"));
        // The change arrives through the event loop, so the check is repeated while events are
        // handled, for up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(form.DestinationButtons().size(), 1, 10000);
        QCOMPARE(form.DestinationButtons().constFirst()->getPath(), card.root);
        QVERIFY(!lblDestinationCaption->isVisible());
        mounts.removeMount(card);
        QTRY_COMPARE_WITH_TIMEOUT(form.DestinationButtons().size(), 0, 10000);
        QVERIFY(lblDestinationCaption->isVisible());
        QVERIFY(!tmrCheckForDestinations->isActive());

        form.doWatchForChanges(false);
        mounts.addCard(TDisk::SdCard, QStringLiteral("SD"));
        // That nothing happens cannot be waited for, so the test gives a late button a full second
        // to appear.
        QTest::qWait(1000);
        QCOMPARE(form.DestinationButtons().size(), 0);
    }

    void buttonsForOneAndTwoCards_data()
    {
        QTest::addColumn<int>("cards");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }

    // Checks the panel against the number of cards: the caption stands there only when there is
    // none, and "Alla" only when there are two.
    void buttonsForOneAndTwoCards()
    {
        QFETCH(int, cards);
        TFakeMounts mounts;
        QStringList roots;
        // The first card has a volume label, the second goes by its folder's name.
        const QStringList names{QStringLiteral("MINA BÖCKER"), QStringLiteral("KORT1")};
        for (int i = 0; i < cards; ++i) {
            const TFakeMount card = mounts.addCard(TDisk::RemovableUsb, QStringLiteral("KORT%1").arg(i));
            // Card 0 lies in the folder KORT0 but is expected as "MINA BÖCKER", which shows that
            // the label wins over the folder name. Card 1 gets no label and is expected as KORT1.
            if (i == 0)
                mounts.setLabel(card, names.at(0));
            roots << card.root;
        }
        TMainForm form;
        auto *lblDestinationCaption = form.findChild<QLabel *>(QStringLiteral("lblDestinationCaption"));
        QVERIFY(lblDestinationCaption);
        auto *pnlDestination = form.findChild<QWidget *>(QStringLiteral("pnlDestination"));
        QVERIFY(pnlDestination);
        form.show();
        form.doCheckForCard();
        const QList<TDestinationButton *> buttons = form.DestinationButtons();
        QCOMPARE(lblDestinationCaption->isVisible(), cards == 0);
        // One button for each card, and "Alla" after them when there are two: 0, 1 and 3 buttons
        // for 0, 1 and 2 cards.
        QCOMPARE(buttons.size(), cards == 0 ? 0 : cards == 1 ? 1 : 3);
        for (int i = 0; i < cards; ++i) {
            TDestinationButton *button = buttons.at(i);
            QCOMPARE(button->getPath(), roots.at(i));
            // Only the name and the opening bracket are compared; what follows in the text is left
            // open.
            QVERIFY2(button->text().startsWith(names.at(i) + QStringLiteral(" (")), qPrintable(button->text()));
            QCOMPARE(button->accessibleName(), button->text());
            QCOMPARE(button->accessibleDescription(), roots.at(i));
            QVERIFY(button->menu() != nullptr);
            QVERIFY(!button->NeedToEjectCard());
        }
        if (cards == 2) {
            TDestinationButton *all = buttons.at(2);
            QCOMPARE(all->text(), QStringLiteral("Alla"));
            // For "Alla" getPath() is a joined text of the two roots, not a usable path. Code that
            // needs the folders has to take them from Roots().
            QCOMPARE(all->getPath(), roots.join(QStringLiteral(", ")));
            QCOMPARE(all->Roots(), roots);
            QVERIFY(all->menu() == nullptr);
            // Cards on the left, "Alla" at the right end.
            QVERIFY(all->geometry().left() > buttons.at(1)->geometry().right());
            QVERIFY(all->geometry().right() > pnlDestination->width() * 3 / 4);
        }
        // An unchanged drive set keeps its buttons.
        form.doCheckForCard();
        // The lists hold pointers, so this demands the very same button objects in the same order,
        // not new ones that look alike.
        QCOMPARE(form.DestinationButtons(), buttons);
    }

    // The rows part the two conditions for copying: exactly one card and at least one marked book.
    // With two cards the marks are there but Go stays off; with one card and no marks it is off as
    // well.
    void enablingRules_data()
    {
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("books");
        QTest::addColumn<bool>("unmarkAll");
        QTest::addColumn<bool>("go");           // Starta and Kopiera böcker hit
        QTest::addColumn<bool>("markCommands"); // Markera/Avmarkera alla böcker
        QTest::addColumn<bool>("deleteBooks");
        QTest::addColumn<bool>("grid"); // the grid, else the welcome view
        QTest::newRow("no card, books marked") << 0 << 2 << false << false << true << true << true;
        QTest::newRow("one card, none marked") << 1 << 2 << true << false << true << false << true;
        QTest::newRow("one card, books marked") << 1 << 2 << false << true << true << true << true;
        QTest::newRow("two cards, books marked") << 2 << 2 << false << false << true << true << true;
        QTest::newRow("empty table") << 1 << 0 << false << false << false << false << false;
    }

    // The scan leaves the books marked, so only the row without marks needs a step of its own, and
    // "one card, books marked" needs none.
    void enablingRules()
    {
        QFETCH(int, cards);
        QFETCH(int, books);
        QFETCH(bool, unmarkAll);
        QFETCH(bool, go);
        QFETCH(bool, markCommands);
        QFETCH(bool, deleteBooks);
        QFETCH(bool, grid);
        TFakeMounts mounts;
        for (int i = 0; i < cards; ++i)
            mounts.addCard(TDisk::SdCard, QStringLiteral("KORT%1").arg(i));
        TMainForm form;
        auto *btnGo = form.findChild<QToolButton *>(QStringLiteral("btnGo"));
        QVERIFY(btnGo);
        ShowWithBooks(form, books);
        form.doCheckForCard();
        if (unmarkAll)
            form.Actions().actUnselectAll->trigger();
        // The rules are evaluated when the window is idle.
        QTest::qWait(20);
        QCOMPARE(form.Actions().actGo->isEnabled(), go);
        QCOMPARE(form.Actions().actCopyHere->isEnabled(), go);
        QCOMPARE(btnGo->isEnabled(), go);
        QCOMPARE(form.Actions().actSelectAll->isEnabled(), markCommands);
        QCOMPARE(form.Actions().actUnselectAll->isEnabled(), markCommands);
        QCOMPARE(form.Actions().actDeleteBook->isEnabled(), deleteBooks);
        QCOMPARE(form.Grid()->isVisible(), grid);
        // The grid and the welcome view take turns: with no books in the table the welcome view
        // shows instead of the grid.
        QCOMPARE(form.WelcomeView()->isVisible(), !grid);
        // These are never disabled by the window.
        for (QAction *always :
             {form.Actions().actOpenDownloadFolder, form.Actions().actSettings, form.Actions().actHelp,
              form.Actions().actCopyToClipboard, form.Actions().actTogglePreview})
            QVERIFY(always->isEnabled());
    }

    // Yes and No both copy and differ only in what happens to the books already on the card.
    // Cancel stops the run before it starts.
    void goCopiesTheMarkedBooks_data()
    {
        QTest::addColumn<int>("eraseAnswer");
        QTest::addColumn<bool>("copied");
        QTest::newRow("erase: no") << int(QMessageBox::No) << true;
        QTest::newRow("erase: yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("erase: cancel") << int(QMessageBox::Cancel) << false;
    }

    void goCopiesTheMarkedBooks()
    {
        QFETCH(int, eraseAnswer);
        QFETCH(bool, copied);
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        // A book already on the card, so that the answer to the erase question leaves a trace that
        // can be checked.
        QVERIFY(QDir().mkpath(BookFolder(card, QStringLiteral("Gammal - CA9"))));
        TMainForm form;
        auto *pnlProgress = form.findChild<TProgressPanel *>(QStringLiteral("pnlProgress"));
        QVERIFY(pnlProgress);
        auto *lblStatus = form.findChild<QLabel *>(QStringLiteral("lblStatus"));
        QVERIFY(lblStatus);
        ShowWithBooks(form);
        form.doCheckForCard();
        // B is not marked.
        const int rowB = int(Titles(form).indexOf(QStringLiteral("B")));
        // Books start out marked, so one toggle takes B out of the run and leaves A and C.
        form.GridModel().ToggleMark(rowB);
        // The command is enabled only once the window has been idle, and the shortcut of a
        // disabled action does nothing.
        QTRY_VERIFY(form.Actions().actGo->isEnabled());

        TMessageBoxAnswerer answerer({QMessageBox::StandardButton(eraseAnswer)});
        QSignalSpy finished(&form, &TMainForm::CopyRunFinished);
        QSignalSpy notified(&form, &TMainForm::NotificationShown);
        QTest::keyClick(&form, Qt::Key_G, Qt::ControlModifier);
        // The question can be checked straight after the key press, since keyClick returns only
        // when the box has been answered.
        QCOMPARE(answerer.Texts, QStringList{TCopyRun::EraseQuestion()});
        QCOMPARE(answerer.Icons.front(), QMessageBox::Question);
        QCOMPARE(answerer.Buttons.front(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QStringList buttonTexts = answerer.ButtonTexts.front();
        // The order of buttons in a message box depends on the platform, so the texts are sorted
        // before they are compared.
        buttonTexts.sort();
        QCOMPARE(buttonTexts, (QStringList{QStringLiteral("Avbryt"), QStringLiteral("Ja"), QStringLiteral("Nej")}));
        // After Cancel all is as before: no run, nothing new on the card, the old book still there
        // and the book file still in the download folder.
        if (!copied) {
            QVERIFY(!form.IsCopyRunning());
            QVERIFY(!QFileInfo::exists(BookFolder(card, QStringLiteral("A - CA1"))));
            QVERIFY(QFileInfo::exists(Download(QStringLiteral("A.zip"))));
            QVERIFY(QFileInfo::exists(BookFolder(card, QStringLiteral("Gammal - CA9"))));
            return;
        }
        // The unpacking runs off the main thread; the window goes on.
        QVERIFY(form.IsCopyRunning());
        QVERIFY(!form.Actions().actGo->isEnabled());
        QVERIFY(finished.wait(20000));
        // The first argument of the first CopyRunFinished tells whether the run succeeded.
        QCOMPARE(finished.front().front().toBool(), true);
        QVERIFY(QFileInfo::exists(BookFolder(card, QStringLiteral("A - CA1/ncc.html"))));
        QVERIFY(QFileInfo::exists(BookFolder(card, QStringLiteral("C - CA3/master.smil"))));
        QVERIFY(!QFileInfo::exists(BookFolder(card, QStringLiteral("B - CA2"))));
        // With Yes the right side is false, so the old folder must be gone; with No it is true, so
        // the folder must have stayed beside the new books.
        QCOMPARE(QFileInfo::exists(BookFolder(card, QStringLiteral("Gammal - CA9"))),
                 eraseAnswer != int(QMessageBox::Yes));
        // The copied book files are gone, with their rows; B stays.
        QVERIFY(!QFileInfo::exists(Download(QStringLiteral("A.zip"))));
        QVERIFY(QFileInfo::exists(Download(QStringLiteral("B.zip"))));
        QCOMPARE(Titles(form), QStringList{QStringLiteral("B")});
        QVERIFY(form.DestinationButtons().front()->NeedToEjectCard());
        QCOMPARE(notified.size(), 1);
        QCOMPARE(notified.front().at(1).toString(), TCopyRun::DoneMessage());
        QVERIFY(pnlProgress->isHidden());
        // The status line says how it ended; the keyboard is back on the
        // list, on the book that is left.
        QCOMPARE(lblStatus->text(), TCopyRun::DoneMessage());
        QCOMPARE(form.focusWidget(), form.Grid());
        QCOMPARE(form.Grid()->CurrentRecId(), form.GridModel().RecIdAt(0));
    }

    void aFailedRunIsToldAndKeepsTheBook()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        TMainForm form;
        auto *lblStatus = form.findChild<QLabel *>(QStringLiteral("lblStatus"));
        QVERIFY(lblStatus);
        ShowWithBooks(form, 2);
        form.doCheckForCard();
        // B's first sound file is damaged after the scan: its check sum no
        // longer matches, which only unpacking finds.
        {
            QFile zip(Download(QStringLiteral("B.zip")));
            QVERIFY(zip.open(QIODevice::ReadWrite));
            QByteArray bytes = zip.readAll();
            // The first mention of the name is in its local header, whose
            // extra field's length stands just before the name.
            const qsizetype name = bytes.indexOf("dtb_0001.mp3");
            // Guards the two bytes read before the name as well as a name that is not found, which
            // would give -1.
            QVERIFY(name > 0);
            // The file data starts after the name and the extra field, whose length is stored low
            // byte first. Length bytes 4 and 1 would mean 4 + 256 = 260, so the data would start
            // at name + 12 + 260. The quint8 casts keep bytes from 0x80 up from counting as
            // negative where char is signed.
            const qsizetype data = name + qsizetype(qstrlen("dtb_0001.mp3")) + qsizetype(quint8(bytes[name - 2]))
                                   + 256 * qsizetype(quint8(bytes[name - 1]));
            // XOR with a value other than zero always changes the byte, and the file keeps its
            // length.
            bytes[data + 100] = char(bytes[data + 100] ^ 0x5A);
            // readAll() left the position at the end, so without this the write would append a
            // second copy instead of replacing the bytes.
            QVERIFY(zip.seek(0));
            QCOMPARE(zip.write(bytes), bytes.size());
        }
        QTRY_VERIFY(form.Actions().actGo->isEnabled());
        // Answers are used in order: No to the erase question, then OK to the error message.
        TMessageBoxAnswerer answerer({QMessageBox::No, QMessageBox::Ok});
        QSignalSpy finished(&form, &TMainForm::CopyRunFinished);
        // Gives the list the focus before the run, so that the last check shows it is there again
        // after the error.
        form.Grid()->setFocus();
        QTest::keyClick(&form, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.front().front().toBool(), false);
        QCOMPARE(answerer.Texts.size(), 2); // the question, then the error
        QVERIFY(lblStatus->text().startsWith(QStringLiteral("Kopieringen avbröts: ")));
        // The status line repeats the text of the error box after its own opening words, so the
        // reason can still be read when the box is closed.
        QVERIFY2(lblStatus->text().endsWith(answerer.Texts.back()), qPrintable(lblStatus->text()));
        QVERIFY(QFileInfo::exists(Download(QStringLiteral("B.zip"))));
        QVERIFY(!QFileInfo::exists(BookFolder(card, QStringLiteral("B - CA2"))));
        QCOMPARE(form.focusWidget(), form.Grid());
    }

    void goRefusedWithoutExactlyOneCard()
    {
        TFakeMounts mounts;
        mounts.addCard(TDisk::RemovableUsb, QStringLiteral("K1"));
        mounts.addCard(TDisk::RemovableUsb, QStringLiteral("K2"));
        TMainForm form;
        ShowWithBooks(form, 1);
        form.doCheckForCard();
        TMessageBoxAnswerer answerer;
        // Called directly because with two cards the Go action is disabled and its shortcut would
        // not get this far. The refusal comes as an exception to the caller.
        QVERIFY_THROWS_EXCEPTION(EDestinationRefused, form.doGo());
        QVERIFY(answerer.Texts.isEmpty()); // refused before any question
    }

    void allDrivesByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void allDrivesByKeyboard()
    {
        QFETCH(int, key);
        TFakeMounts mounts;
        const TFakeMount first = mounts.addCard(TDisk::RemovableUsb, QStringLiteral("K1"));
        const TFakeMount second = mounts.addCard(TDisk::SdCard, QStringLiteral("K2"));
        TMainForm form;
        ShowWithBooks(form, 1);
        form.doCheckForCard();
        // "Alla" is the last button, after those of the cards.
        TDestinationButton *all = form.DestinationButtons().back();
        QVERIFY(all->IsAllDrives());

        // Pressed and answered No: nothing happens.
        {
            // This answerer lives only in the inner block, so it is gone before the next one is
            // set up with its own answers.
            TMessageBoxAnswerer answerer({QMessageBox::No});
            all->setFocus();
            QTest::keyClick(all, Qt::Key(key));
            QCOMPARE(answerer.Texts, QStringList{TMainForm::AllDrivesQuestion()});
            QVERIFY(!form.IsCopyRunning());
        }
        TMessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::No});
        QSignalSpy finished(&form, &TMainForm::CopyRunFinished);
        all->setFocus();
        QTest::keyClick(all, Qt::Key(key));
        // One erase question covers both cards; it is asked once, after the question about all
        // drives.
        QCOMPARE(answerer.Texts, (QStringList{TMainForm::AllDrivesQuestion(), TCopyRun::EraseQuestion()}));
        QVERIFY(finished.wait(20000));
        QVERIFY(QFileInfo::exists(BookFolder(first, QStringLiteral("A - CA1/ncc.html"))));
        QVERIFY(QFileInfo::exists(BookFolder(second, QStringLiteral("A - CA1/ncc.html"))));
        // The book file is deleted though the book went to two cards, and both copies are there by
        // then.
        QVERIFY(!QFileInfo::exists(Download(QStringLiteral("A.zip"))));
    }

    void copyHereFromTheCardsMenu()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        TMainForm form;
        ShowWithBooks(form, 2);
        form.doCheckForCard();
        TDestinationButton *button = form.DestinationButtons().front();
        QMenu *menu = button->menu();
        QCOMPARE(menu->objectName(), QStringLiteral("popDestination"));
        // The menu opens from the keyboard (Space, or the menu key); its
        // first entry copies here.
        bool shownByMenuKey = false;
        // The timer is set before the event is sent, because sendEvent is held up while the menu
        // is open; the timer fires inside the menu's own event loop and closes it. If the menu did
        // not hold it up, shownByMenuKey would still be false at the check.
        QTimer::singleShot(50, menu, [menu, &shownByMenuKey] {
            shownByMenuKey = menu->isVisible();
            menu->close();
        });
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &menuKey);
        QVERIFY(shownByMenuKey);

        // Copying from the menu asks a question of its own before the erase question, so two
        // answers are needed.
        TMessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::No});
        QSignalSpy finished(&form, &TMainForm::CopyRunFinished);
        // Again set beforehand, as the key press below opens the menu and waits in it. The lambda
        // picks the first entry and presses Return, which starts the copying.
        QTimer::singleShot(50, menu, [menu] {
            QVERIFY(menu->isVisible());
            QCOMPARE(menu->actions().front()->text(), QStringLiteral("Kopiera böcker hit"));
            menu->setActiveAction(menu->actions().front());
            QTest::keyClick(menu, Qt::Key_Return);
        });
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(finished.wait(20000));
        QCOMPARE(answerer.Texts, (QStringList{TCopyRun::CopyHereQuestion(), TCopyRun::EraseQuestion()}));
        QVERIFY(QFileInfo::exists(BookFolder(card, QStringLiteral("A - CA1/ncc.html"))));
        QVERIFY(QFileInfo::exists(BookFolder(card, QStringLiteral("B - CA2/ncc.html"))));
        // The book files stay in the download folder, and so do their rows.
        QVERIFY(QFileInfo::exists(Download(QStringLiteral("A.zip"))));
        // Unlike Go and "Alla", this way of copying leaves the download folder and the table as
        // they were, so both books are still counted.
        QCOMPARE(form.BookTable().RecordCount(), 2);
    }

    void dropWithoutMarksCopiesTheDraggedBook()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        TMainForm form;
        // Must come before ShowWithBooks, whose doReadSettings hands the changed sorting to the
        // window.
        WriteSettings(FDownloads->path(), true);
        ShowWithBooks(form);
        form.doCheckForCard();
        form.Actions().actUnselectAll->trigger();
        // The book last pressed in the grid is the one being dragged.
        const int rowC = int(Titles(form).indexOf(QStringLiteral("C")));
        // The right button makes C the book last pressed without beginning a drag. It also opens a
        // popup menu, which the Escape below closes before the drop.
        QTest::mousePress(form.Grid()->viewport(), Qt::RightButton, {},
                          form.Grid()->visualRect(form.GridModel().index(rowC, 4)).center());
        QTest::mouseRelease(form.Grid()->viewport(), Qt::RightButton, {},
                            form.Grid()->visualRect(form.GridModel().index(rowC, 4)).center());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QVERIFY(form.OnDragOverDestination(form.DestinationButtons().front(), form.Grid()));
        // Only the grid is accepted as the source of a drag; the window itself is turned away.
        QVERIFY(!form.OnDragOverDestination(form.DestinationButtons().front(), &form));

        TMessageBoxAnswerer answerer({QMessageBox::No});
        QSignalSpy finished(&form, &TMainForm::CopyRunFinished);
        // The drop handler is called directly, with no real drag. Only the erase question needs an
        // answer here, as the drop itself is not asked about.
        form.OnDragDropDestination(form.DestinationButtons().front(), form.Grid());
        QVERIFY(finished.wait(20000));
        // Custom sorting numbers the book folders.
        QVERIFY(QFileInfo::exists(BookFolder(card, QStringLiteral("01 - C - CA3/ncc.html"))));
        // The whole list of folders is compared, so this also shows that A and B, which were
        // neither marked nor dragged, were not copied.
        QCOMPARE(QDir(QDir(card.root).filePath(QStringLiteral("$VRDTB"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("01 - C - CA3")});
        QVERIFY(!QFileInfo::exists(Download(QStringLiteral("C.zip"))));
        // A drop deletes the copied book file and its row as Go does, so two of the three books
        // remain.
        QCOMPARE(form.BookTable().RecordCount(), 2);
    }
};

// Makes a main() that creates the application object and runs the private slots as tests, with
// initTestCase first and the slots ending in _data supplying rows. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(TestDestinations)
#include "tst_Destinations.moc"
