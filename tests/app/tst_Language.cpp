// The window in the user's language: with the English translation installed
// the main window, its tray menu, the help panel, the settings dialog, a
// question and the welcome page speak English; with none they keep their
// Swedish texts.
#include "BookGridModel.h"
#include "CopyRun.h"
#include "HelpFrame.h"
#include "Language.h"
#include "MainForm.h"
#include "MessageBoxQuestions.h"
#include "SettingsForm.h"
#include "TrayIcon.h"
#include "WelcomeView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Separators carry no caption, so they are left out; the remaining texts keep the menu's order and
// can be compared with the expected list as a whole.
QStringList ActionTexts(const QMenu &AMenu)
{
    QStringList texts;
    for (const QAction *action : AMenu.actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// The question's text and its buttons' captions, read while it is shown;
// the question is then cancelled.
QStringList AskAndRead(const QString &AQuestion)
{
    QWidget parent;
    TMessageBoxQuestions questions(&parent);
    QStringList seen;
    // Queued before Ask, because Ask does not return until the box is answered; the zero timer
    // then fires inside the event loop that the question runs.
    QTimer::singleShot(0, &parent, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Without a box the list stays empty, so the comparison in windowTexts fails on its
        // content instead of the test reading through a null pointer.
        if (!box)
            return;
        seen << box->text();
        // The order Yes, No, Cancel is that of the question column. The box must hold all three,
        // since button() gives null for one it lacks.
        for (const QMessageBox::StandardButton button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            seen << box->button(button)->text();
        // Ends the question's loop so that Ask returns; a box left open would hold up the test.
        box->reject();
    });
    questions.Ask(AQuestion, TQuestionButtons::YesNoCancel);
    return seen;
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row, a failed one too. The translation belongs to the whole
    // application, so the English row would otherwise reach into whatever test follows.
    void cleanup() { InstallTranslation(*QCoreApplication::instance(), TLanguage::Swedish); }

    void windowTexts_data()
    {
        QTest::addColumn<TLanguage>("language");
        // The lists are compared whole, so windowTexts must gather its texts in just the order
        // these columns name.
        QTest::addColumn<QStringList>("window"); // Go, a column, the card hint, the empty list
        QTest::addColumn<QStringList>("tray");
        QTest::addColumn<QStringList>("help");     // title, link to the manual
        QTest::addColumn<QStringList>("settings"); // title, a box, Cancel
        QTest::addColumn<QStringList>("question"); // text, Yes, No, Cancel
        QTest::addColumn<QString>("welcome");
        QTest::newRow("Swedish") << TLanguage::Swedish
                                 << QStringList{"Starta", "Titel",
                                                "Sätt i ett minneskort i kortläsaren eller en USB sticka i USB porten",
                                                "Inga nedladdade böcker hittades i nedladdningsmappen"}
                                 << QStringList{"Visa applikationen", "Starta", "Avsluta Tellmo Vuzoruzize"}
                                 << QStringList{"Tellmo Vuzoruzize - Hjälp", "- Öppna manualen online"}
                                 << QStringList{"Tellmo Vuzoruzize - Inställningar", "Starta vid inloggning", "Avbryt"}
                                 << QStringList{"Vill du tömma minneskortet innan kopieringen startar?", "Ja", "Nej",
                                                "Avbryt"}
                                 << QStringLiteral("qrc:/welcome/valkommen.html");
        QTest::newRow("English")
            << TLanguage::English
            << QStringList{"Start", "Title", "Put a memory card into the card reader or a USB stick into the USB port",
                           "No downloaded books were found in the download folder"}
            << QStringList{"Show the application", "Start", "Quit Tellmo Vuzoruzize"}
            << QStringList{"Tellmo Vuzoruzize - Help", "- Open the manual online"}
            << QStringList{"Tellmo Vuzoruzize - Settings", "Start at log-in", "Cancel"}
            << QStringList{"Do you want to empty the memory card before the copying starts?", "Yes", "No", "Cancel"}
            << QStringLiteral("qrc:/welcome/en/valkommen.html");
    }

    void windowTexts()
    {
        QFETCH(TLanguage, language);
        QFETCH(QStringList, window);
        QFETCH(QStringList, tray);
        QFETCH(QStringList, help);
        QFETCH(QStringList, settings);
        QFETCH(QStringList, question);
        QFETCH(QString, welcome);
        // Set before the window, the panel and the dialog are built, so what is checked is the
        // language they get when they are made, not a change in a running window.
        InstallTranslation(*QCoreApplication::instance(), language);

        TMainForm form;
        auto *lblDestinationCaption = form.findChild<QLabel *>(QStringLiteral("lblDestinationCaption"));
        QVERIFY(lblDestinationCaption);
        // The parentheses around the list keep its commas from splitting the macro's arguments;
        // the preprocessor does not treat braces as grouping.
        QCOMPARE((QStringList{form.Actions().actGo->text(),
                              form.GridModel().headerData(int(TBookColumn::title), Qt::Horizontal).toString(),
                              lblDestinationCaption->text(), TBookGridModel::EmptyListText()}),
                 window);
        QCOMPARE(ActionTexts(*form.TrayIcon().popTrayIcon()), tray);

        const THelpFrame helpFrame;
        // The link is checked by its accessible name, which is what a screen reader is given, and
        // not by the label's own text.
        QCOMPARE((QStringList{helpFrame.lblTitle->text(), helpFrame.lblOpenManual->accessibleName()}), help);

        const TSettingsForm settingsForm;
        const auto *startWithWindows = settingsForm.findChild<QCheckBox *>(QStringLiteral("edStartWithWindows"));
        const auto *cancel = settingsForm.findChild<QPushButton *>(QStringLiteral("btnCancel"));
        QVERIFY(startWithWindows && cancel);
        QCOMPARE((QStringList{settingsForm.windowTitle(), startWithWindows->text(), cancel->text()}), settings);

        // EraseQuestion is evaluated here, with the language already installed, so the row checks
        // the question's text and its button captions together.
        QCOMPARE(AskAndRead(TCopyRun::EraseQuestion()), question);
        // The page follows the language by its path: Swedish gives /welcome/valkommen.html,
        // English /welcome/en/valkommen.html.
        QCOMPARE(TWelcomeView::BundledPage().toString(), welcome);
    }
};

QTEST_MAIN(TestLanguage)
#include "tst_Language.moc"
