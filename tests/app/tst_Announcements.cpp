// What a screen reader is told of the program's own accord: every sentence
// becomes a notification of its own that shows, named by the sentence, and
// keeps its name (a screen reader reads the name only when it comes to the
// event, by which time the next sentence may be out); nothing takes the
// focus. The window announces a card arriving and leaving, but not the
// cards it finds at the start.
#include "Announcer.h"
#include "DestinationButton.h"
#include "FakeMounts.h"
#include "MainForm.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

class TestAnnouncements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); }

    void eachSentenceIsToldOnce()
    {
        QWidget window;
        auto *button = new QWidget(&window);
        button->setFocusPolicy(Qt::StrongFocus);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        button->setFocus();
        auto *announcer = new TAnnouncer(&window);
        QSignalSpy announced(announcer, &TAnnouncer::Announced);
        const QStringList sentences = {QStringLiteral("Bok 1 av 2 klar"), QStringLiteral("Bok 2 av 2 klar"),
                                       QStringLiteral("Bok 2 av 2 klar")};
        for (const QString &sentence : sentences)
            announcer->Announce(sentence);
        // Blank text is no sentence.
        announcer->Announce(QStringLiteral("  "));
        QCOMPARE(announced.count(), 3);
        QCOMPARE(announcer->LastText(), sentences.last());
        QCOMPARE(window.focusWidget(), button);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        // Each sentence a notification of its own, shown, that keeps its
        // name; too small to be seen and never in the way of the keyboard.
        QStringList told;
        for (QWidget *child : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(child);
            if (!face || face->role() != QAccessible::Notification)
                continue;
            told << face->text(QAccessible::Name);
            QVERIFY(child->isVisible());
            QVERIFY(child->width() <= 1 && child->height() <= 1);
            QCOMPARE(child->focusPolicy(), Qt::NoFocus);
            QVERIFY(child->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        QCOMPARE(told, sentences);
#endif
    }

    void cardsArrivingAndLeavingAreAnnounced()
    {
        TFakeMounts mounts;
        const TFakeMount before = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, QStringLiteral("FORE"));
        TMainForm form;
        form.show();
        QSignalSpy announced(&form.Announcer(), &TAnnouncer::Announced);
        const auto captionOf = [&form](const TFakeMount &ACard) {
            for (const TDestinationButton *button : form.DestinationButtons()) {
                if (button->getPath() == ACard.root)
                    return button->text();
            }
            return QString();
        };
        // The cards found at the start are no news.
        form.doCheckForCard();
        QCOMPARE(form.DestinationButtons().size(), 1);
        QCOMPARE(announced.count(), 0);
        const QString beforeCaption = captionOf(before);
        QVERIFY(!beforeCaption.isEmpty());

        const TFakeMount arrived = mounts.addCard(TFakeMounts::TDisk::SdCard, QStringLiteral("NY"));
        form.doCheckForCard();
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.takeFirst().first().toString(),
                 QStringLiteral("Minneskortet %1 har satts i").arg(captionOf(arrived)));

        mounts.removeMount(before);
        form.doCheckForCard();
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.takeFirst().first().toString(),
                 QStringLiteral("Minneskortet %1 har tagits bort").arg(beforeCaption));
        // Nothing changed, nothing said.
        form.doCheckForCard();
        QCOMPARE(announced.count(), 0);
    }
};

QTEST_MAIN(TestAnnouncements)
#include "tst_Announcements.moc"
