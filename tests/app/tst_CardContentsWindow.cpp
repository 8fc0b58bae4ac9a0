// The card's contents window: the books and the free space it shows, the
// removal it asks about, runs and announces, a card pulled before the
// removal, and which card the window's command opens from a card's menu
// and from its key.
#include "Announcer.h"
#include "BookGenerator.h"
#include "CardContentsDialog.h"
#include "DestinationButton.h"
#include "FakeMounts.h"
#include "MainForm.h"
#include "MessageBoxAnswerer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using TDisk = TFakeMounts::TDisk;

namespace {

class TAnswers : public IQuestions
{
public:
    explicit TAnswers(TQuestionAnswer AAnswer)
        : answer(AAnswer)
    {
    }
    TQuestionAnswer Ask(const QString &AQuestion, TQuestionButtons) override
    {
        asked << AQuestion;
        return answer;
    }
    TQuestionAnswer answer;
    QStringList asked;
};

void writeFile(const QString &APath, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(APath).path());
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(AData);
}

void putBook(const TFakeMount &ACard, const QString &AFolder, const QString &ATitle, const QString &AAuthor)
{
    testsupport::TBookSpec spec;
    spec.title = ATitle;
    spec.author = AAuthor;
    const QString at = ACard.root + "$VRDTB/" + AFolder + "/";
    writeFile(at + "ncc.html", testsupport::NccHtmlBytes(spec));
    writeFile(at + "dtb_0001.mp3", QByteArray(30000, 'x'));
}

// Two books and a folder that holds none.
void fillCard(const TFakeMount &ACard)
{
    putBook(ACard, "01 - Kallocain - CA1", "Kallocain", "Karin Boye");
    putBook(ACard, "02 - Aniara - CA2", "Aniara", "Harry Martinson");
    QDir().mkpath(ACard.root + "$VRDTB/03 - Trasig");
}

QStringList rows(const QTreeWidget *AList)
{
    QStringList out;
    for (int i = 0; i < AList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = AList->topLevelItem(i);
        out << QStringList{item->text(0), item->text(1), item->text(2)}.join('|');
    }
    return out;
}

// Runs AAction while the contents window that it opens is shown: AWhile
// gets that window, and Escape closes it afterwards.
void whileOpen(const std::function<void()> &AAction, const std::function<void(TCardContentsDialog *)> &AWhile)
{
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<TCardContentsDialog *>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        AWhile(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    poll.start(20);
    AAction();
    QVERIFY(seen);
}

// A card in a fake mount table of its own, with two books and a folder that
// holds none (fillCard) or empty, and its contents window over a parent
// window with its announcer; the user answers the window's questions with
// AAnswer.
struct TContentsWorld
{
    explicit TContentsWorld(TQuestionAnswer AAnswer, bool AFilled = true)
        : card(AddCard(mounts, AFilled))
        , announcer(&window)
        , answers(AAnswer)
        , dialog(card.root, "KORT", answers, announcer, &window)
    {
    }
    static TFakeMount AddCard(TFakeMounts &AMounts, bool AFilled)
    {
        const TFakeMount added = AMounts.addCard(TDisk::RemovableUsb);
        if (AFilled)
            fillCard(added);
        return added;
    }

    TFakeMounts mounts;
    const TFakeMount card;
    QWidget window;
    TAnnouncer announcer;
    TAnswers answers;
    TCardContentsDialog dialog;
};

} // namespace

class TestCardContentsWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }

    void showsTheBooksAndTheSpace()
    {
        TContentsWorld w(TQuestionAnswer::No);
        QCOMPARE(w.dialog.windowTitle(), TCardContentsDialog::Title().arg("KORT"));
        QCOMPARE(rows(w.dialog.lvBooks), (QStringList{"Kallocain|Karin Boye|Bo Uppläsare",
                                                      "Aniara|Harry Martinson|Bo Uppläsare", "03 - Trasig||"}));
        QVERIFY2(w.dialog.lblSpace->text().startsWith("Böcker på kortet: 3. Ledigt: "),
                 qPrintable(w.dialog.lblSpace->text()));
        QCOMPARE(w.dialog.lvBooks->accessibleDescription(), w.dialog.lblSpace->text());
        QCOMPARE(w.dialog.lvBooks->accessibleName(), QStringLiteral("Böcker på minneskortet"));
        QVERIFY(!w.dialog.lvBooks->topLevelItem(0)->text(3).isEmpty());
        QCOMPARE(w.dialog.lvBooks->currentItem(), w.dialog.lvBooks->topLevelItem(0));
        QVERIFY(w.dialog.btnRemove->isEnabled());
    }

    void emptyCardHasNothingToRemove()
    {
        TContentsWorld w(TQuestionAnswer::Yes, false);
        QCOMPARE(w.dialog.lvBooks->topLevelItemCount(), 0);
        QVERIFY(w.dialog.lblSpace->text().startsWith("Böcker på kortet: 0."));
        QVERIFY(!w.dialog.btnRemove->isEnabled());
        w.dialog.doRemoveCurrent();
        QVERIFY(w.answers.asked.isEmpty());
    }

    // Delete asks; No keeps the book, Yes removes it, says so and keeps the
    // keyboard in the list on the book that took its place.
    void removeAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void removeAsksFirst()
    {
        QFETCH(bool, yes);
        TContentsWorld w(yes ? TQuestionAnswer::Yes : TQuestionAnswer::No);
        w.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.dialog));
        // The card's space is told once the window shows.
        QTRY_COMPARE(w.announcer.LastText(), w.dialog.lblSpace->text());
        w.dialog.lvBooks->setCurrentItem(w.dialog.lvBooks->topLevelItem(1));
        QSignalSpy finished(&w.dialog, &TCardContentsDialog::RemovalFinished);
        QTest::keyClick(w.dialog.lvBooks, Qt::Key_Delete);
        QCOMPARE(w.answers.asked, QStringList{TCardContentsTexts::RemoveQuestion().arg("Aniara")});
        if (!yes) {
            QVERIFY(!w.dialog.IsBusy());
            QVERIFY(QFileInfo(w.card.root + "$VRDTB/02 - Aniara - CA2/ncc.html").isFile());
            QCOMPARE(w.announcer.LastText(), w.dialog.lblSpace->text());
            return;
        }
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.front().front().toString(), QString());
        QVERIFY(!QFileInfo::exists(w.card.root + "$VRDTB/02 - Aniara - CA2"));
        QCOMPARE(rows(w.dialog.lvBooks), (QStringList{"Kallocain|Karin Boye|Bo Uppläsare", "03 - Trasig||"}));
        QCOMPARE(w.dialog.lvBooks->currentItem(), w.dialog.lvBooks->topLevelItem(1));
        QVERIFY(w.dialog.lblSpace->text().startsWith("Böcker på kortet: 2."));
        QCOMPARE(w.announcer.LastText(), TCardContentsTexts::RemovedMessage().arg("Aniara"));
        QVERIFY(w.dialog.lvBooks->hasFocus());
    }

    // A card pulled out before the removal: the error is said and shown,
    // and what stands in the empty mount folder is left alone.
    void removeFromAPulledCard()
    {
        TContentsWorld w(TQuestionAnswer::Yes);
        w.mounts.removeMount(w.card);
        TMessageBoxAnswerer boxes({QMessageBox::Ok});
        QSignalSpy finished(&w.dialog, &TCardContentsDialog::RemovalFinished);
        w.dialog.doRemoveCurrent();
        QVERIFY(finished.wait(10000));
        const QString error = finished.front().front().toString();
        QCOMPARE(error, TCardHousekeeping::NotACardMessage());
        QCOMPARE(boxes.Texts, QStringList{error});
        QCOMPARE(w.announcer.LastText(), error);
        QVERIFY(QFileInfo(w.card.root + "$VRDTB/01 - Kallocain - CA1/ncc.html").isFile());
    }

    // From a card's menu the window shows that card; its key shows the only
    // card, or the card whose button has the keyboard, and with several
    // cards and none chosen it says how to choose.
    void whichCardOpens()
    {
        QTemporaryDir downloads;
        TSettings settings;
        settings.LoadSettings();
        settings.setUseWindowsDownloadFolder(false);
        settings.setCustomDownloadFolder(downloads.path());
        settings.SaveSettings();
        TFakeMounts mounts;
        const TFakeMount first = mounts.addCard(TDisk::RemovableUsb, "ETT");
        fillCard(first);
        TMainForm form;
        form.doReadSettings();
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.doCheckForCard();
        form.alMainUpdate();
        QCOMPARE(form.Actions().actShowCardContents->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));

        QString shown;
        const auto record = [&shown](TCardContentsDialog *ADialog) { shown = ADialog->Contents().root; };
        whileOpen([&] { QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::Key_I)); }, record);
        QCOMPARE(shown, first.root);

        const TFakeMount second = mounts.addCard(TDisk::SdCard, "TVÅ");
        form.doCheckForCard();
        form.alMainUpdate();
        QCOMPARE(form.CardButtons().size(), 2);
        shown.clear();
        // The test platform gives the activation back to no window.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.statusBar()->setFocus();
        QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::Key_I));
        QVERIFY2(form.Announcer().LastText().startsWith("Välj ett minneskort"),
                 qPrintable(form.Announcer().LastText()));

        TDestinationButton *secondButton = form.CardButtons().at(1);
        QCOMPARE(secondButton->getPath(), second.root);
        secondButton->setFocus();
        whileOpen([&] { QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::Key_I)); }, record);
        QCOMPARE(shown, second.root);

        // The menu's entry, chosen by keys, with the keyboard elsewhere.
        TDestinationButton *firstButton = form.CardButtons().at(0);
        QMenu *menu = firstButton->menu();
        QVERIFY(menu->actions().contains(form.Actions().actShowCardContents));
        shown.clear();
        QTimer::singleShot(50, menu, [menu, &form] {
            menu->setActiveAction(form.Actions().actShowCardContents);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        whileOpen([&] { firstButton->showMenu(); }, record);
        QCOMPARE(shown, first.root);
    }
};

QTEST_MAIN(TestCardContentsWindow)
#include "tst_CardContentsWindow.moc"
