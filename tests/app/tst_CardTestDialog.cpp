// The card test from the window: "Testa minneskortet" on a card button's
// menu opens the test's window, which runs the test off the main thread on
// a real FUSE card (LyingCard.h) and tells a screen reader its start, each
// quarter and its result, then offers "Stäng"; its cancel button stops the
// test at once and nothing stays on the card.
#include "Announcer.h"
#include "CardTestDialog.h"
#include "DestinationButton.h"
#include "FakeMounts.h"
#include "FolderTree.h"
#include "LyingCard.h"
#include "MainForm.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr qint64 kMiB = qint64(1) << 20;

} // namespace

class TestCardTestDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TSizedLyingCard> FCard;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }

    void init()
    {
        LYINGCARD_SKIP_IF_UNAVAILABLE();
        FCard = std::make_unique<TSizedLyingCard>();
    }

    void cleanup() { FCard.reset(); }

    void fromTheCardsMenu_data()
    {
        QTest::addColumn<qint64>("dropAfter");
        QTest::addColumn<QString>("result"); // how the result goes on after the card's name
        QTest::newRow("honest card") << qint64(-1) << " klarade testet";
        QTest::newRow("card that keeps 2 MiB") << 2 * kMiB << " ger inte tillbaka allt";
    }

    // The whole test as a reader meets it: the menu's command, the
    // sentences heard in order, the result on screen and "Stäng".
    void fromTheCardsMenu()
    {
        QFETCH(qint64, dropAfter);
        QFETCH(QString, result);
        QVERIFY2(FCard->mount(6 * kMiB, dropAfter), qPrintable(FCard->fuse.errorString()));

        TMainForm form;
        form.show();
        form.doCheckForCard();
        QCOMPARE(form.DestinationButtons().size(), 1);
        TDestinationButton *button = form.DestinationButtons().front();
        QAction *command = nullptr;
        for (QAction *action : button->menu()->actions()) {
            if (action->objectName() == QLatin1String("actTestCard"))
                command = action;
        }
        QVERIFY(command);
        QCOMPARE(command->text(), QStringLiteral("Testa minneskortet"));
        emit button->menu()->aboutToShow();
        QVERIFY(command->isEnabled());

        QSignalSpy heard(&form.Announcer(), &TAnnouncer::Announced);
        command->trigger();
        auto *dialog = form.findChild<TCardTestDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->IsRunning());
        // A run is going on: the card's commands wait for it.
        emit button->menu()->aboutToShow();
        QVERIFY(!command->isEnabled());
        QCOMPARE(dialog->btnCancel->accessibleName(), QStringLiteral("Avbryt testet"));

        QSignalSpy finished(dialog, &TCardTestDialog::Finished);
        QVERIFY(finished.wait(60000));
        const QString text = finished.front().front().toString();
        QVERIFY2(text.startsWith("Minneskortet " + button->text() + result), qPrintable(text));
        QCOMPARE(dialog->lblStatus->text(), text);

        QStringList sentences;
        for (const QList<QVariant> &call : heard)
            sentences << call.front().toString();
        QCOMPARE(sentences,
                 (QStringList{TCardTest::StartText().arg(button->text()), "Testet av minneskortet är klart till 25 %",
                              "Testet av minneskortet är klart till 50 %", "Testet av minneskortet är klart till 75 %",
                              text}));

        QCOMPARE(dialog->btnCancel->text(), QStringLiteral("Stäng"));
        QCOMPARE(dialog->btnCancel->accessibleName(), QStringLiteral("Stäng"));
        emit button->menu()->aboutToShow();
        QVERIFY(command->isEnabled());
        const QPointer<TCardTestDialog> guard(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(FCard->fuse.unmount());
        QCOMPARE(testsupport::FolderTree(FCard->files), QStringList());
    }

    // Escape (or the button) at once: the test stops, says so, and the card
    // is as it was.
    void cancelLeavesNothing()
    {
        QVERIFY2(FCard->mount(6 * kMiB), qPrintable(FCard->fuse.errorString()));
        QWidget window;
        TAnnouncer announcer(&window);
        TCardTestDialog dialog(FCard->root, QStringLiteral("KORT"), announcer, &window);
        window.show();
        dialog.open();
        QSignalSpy finished(&dialog, &TCardTestDialog::Finished);
        dialog.Start();
        QVERIFY(dialog.btnCancel->hasFocus() || !QApplication::focusWidget());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.front().front().toString(),
                 QStringLiteral("Testet av minneskortet KORT avbröts. Inga testfiler finns kvar på kortet."));
        QCOMPARE(announcer.LastText(), finished.front().front().toString());
        QVERIFY(FCard->fuse.unmount());
        QCOMPARE(testsupport::FolderTree(FCard->files), QStringList());
    }
};

QTEST_MAIN(TestCardTestDialog)
#include "tst_CardTestDialog.moc"
