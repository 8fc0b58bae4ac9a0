// Erasing a card, on every system: only the book folders go and the
// missing folders of the card's layout appear; a card without a books
// folder is left as it is; a destination not given, relative or on a disk
// that is no card is refused with nothing changed; the room an erase frees. Erasing through
// links, refusals that need other disks, flushing and ejecting:
// destinations.CardHousekeeping.
#include "CopyWorld.h"

#include "CardHousekeeping.h"
#include "DestinationErrors.h"
#include "LoggedTestCase.h"
#include "TestCard.h"

#include <QTest>

class TestEraseOnCard : public TLoggedTestCase
{
    Q_OBJECT
private slots:
    void erase()
    {
        const TTestCard testCard("Kort, 1");
        const QString card = testCard.root();
        FillCard(card);
        TRecordedNotifier notes;
        TCardHousekeeping(notes).doEraseDestination(card);

        // Only the book folders go; the missing $VR folders appear.
        QCOMPARE(CardTree(card),
                 (QStringList{"$VRDTB/", "$VRDTB/info.txt", "$VRMusic/", "$VRMusic/song.mp3", "$VRNotes/",
                              "$VROtherBooks/", "$VRPodcasts/", "$VRText/", "Music/", "Music/keep.mp3", "root.txt"}));
        QCOMPARE(ReadAll(card + "$VRMusic/song.mp3"), QByteArray("song"));
        const QStringList log = GlobalLogMessages();
        QVERIFY(log.contains("Deleting directory " + card + "$VRDTB/01 - A - x"));
        QVERIFY(log.contains("Deleting directory " + card + "$VRDTB/02 - B - y"));
        QVERIFY(notes.shown.isEmpty());
    }

    void eraseWithoutBookFolderChangesNothing()
    {
        const TTestCard testCard;
        const QString card = testCard.root();
        WriteAll(card + "Music/keep.mp3", "keep");
        TRecordedNotifier notes;
        TCardHousekeeping(notes).doEraseDestination(card);
        QCOMPARE(CardTree(card), (QStringList{"Music/", "Music/keep.mp3"}));
        QVERIFY(GlobalLogMessages().contains("Root destination folder doesn't exist"));
        QVERIFY(GlobalLog().Lines().join('\n').contains("WARNING"));
    }

    void spaceFreedByErase()
    {
        const TTestCard testCard;
        const QString card = testCard.root();
        QCOMPARE(TCardHousekeeping::SpaceFreedByErase(card), std::int64_t(0));
        WriteAll(card + "$VRDTB/info.txt", QByteArray(100000, 'i'));
        QCOMPARE(TCardHousekeeping::SpaceFreedByErase(card), std::int64_t(0));
        WriteAll(card + "$VRDTB/A - x/a.mp3", QByteArray(300000, 'a'));
        WriteAll(card + "$VRDTB/A - x/sub/b.mp3", QByteArray(200000, 'b'));
        const std::int64_t freed = TCardHousekeeping::SpaceFreedByErase(card);
        QVERIFY2(freed >= 500000 && freed < 600000, qPrintable(QString::number(freed)));
    }

    void refusals_data()
    {
        // Where the destination lies: nowhere ("empty" or "blank" text), on a
        // "fixed" disk that is no card, or a "relative" path.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "empty"
                               << "Målet är inte angivet";
        QTest::newRow("blank") << "blank"
                               << "Målet är inte angivet";
        QTest::newRow("fixed disk") << "fixed"
                                    << "Målet är inte ett minneskort";
        QTest::newRow("relative path") << "relative"
                                       << "Målet är inte ett minneskort";
    }
    void refusals()
    {
        QFETCH(QString, where);
        QFETCH(QString, message);
        TTestCard testCard;
        const QString card = testCard.root();
        const QString fixed = testCard.addFixedDisk();
        FillCard(card);
        FillCard(fixed);
        QString destination;
        if (where == "blank")
            destination = " \t";
        else if (where == "fixed")
            destination = fixed;
        else if (where == "relative")
            destination = "KORT/";
        const QStringList before = CardTree(card) + CardTree(fixed);

        TRecordedNotifier notes;
        try {
            TCardHousekeeping(notes).doEraseDestination(destination);
            QFAIL("not refused");
        } catch (const EDestinationRefused &e) {
            QCOMPARE(e.Message(), message);
        }
        QCOMPARE(CardTree(card) + CardTree(fixed), before);
    }
};

QTEST_GUILESS_MAIN(TestEraseOnCard)
#include "tst_EraseOnCard.moc"
