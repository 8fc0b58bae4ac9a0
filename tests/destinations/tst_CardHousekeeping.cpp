// Erasing, flushing and ejecting a card where it needs Linux's stand-ins:
// an erase through links and its refusals on disks that are no card (the
// system's, a pulled card), a flush of a pulled card, and
// ejecting through a mock disk service with its failures logged and
// notified. The erase on one card is destinations.EraseOnCard.
// Not under Windows: Linux links, system disks and a pulled card in a fake mount table, a private bus
#include "DestinationsFixture.h"

#include "CardHousekeeping.h"
#include "DestinationErrors.h"
#include "FakeMounts.h"
#include "LoggedTestCase.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"

#include <QTest>

using TDisk = TFakeMounts::TDisk;

class TestCardHousekeeping : public TLoggedTestCase
{
    Q_OBJECT
private slots:
    void eraseDoesNotFollowLinks()
    {
        // A link in $VRDTB is not a book folder: what it points at stays.
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        QTemporaryDir elsewhere;
        WriteAll(elsewhere.filePath("precious/file"), "precious");
        WriteAll(card.root + "$VRDTB/info.txt", "info");
        QVERIFY(QFile::link(elsewhere.filePath("precious"), card.root + "$VRDTB/link"));
        TRecordedNotifier notes;
        TCardHousekeeping(notes).doEraseDestination(card.root);
        QCOMPARE(ReadAll(elsewhere.filePath("precious/file")), QByteArray("precious"));
    }

    // Links at the top of the card's layout refuse the erase with nothing
    // changed; a link inside a book folder goes itself, what it points at
    // stays. A staging folder left by a killed run goes too.
    void eraseAndLinks_data()
    {
        QTest::addColumn<QString>("linkPath"); // relative to the card's root, pointing outside
        QTest::addColumn<bool>("refused");
        QTest::newRow("books folder") << "$VRDTB" << true;
        QTest::newRow("another folder of the layout") << "$VRMusic" << true;
        QTest::newRow("in a book folder") << "$VRDTB/01 - A - x/sub/link" << false;
        QTest::newRow("a book folder") << "$VRDTB/03 - C - z" << false;
        QTest::newRow("in the staging folder") << ".tellmo-staging/new/link" << false;
    }
    void eraseAndLinks()
    {
        QFETCH(QString, linkPath);
        QFETCH(bool, refused);
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        QTemporaryDir elsewhere;
        WriteAll(elsewhere.filePath("precious/file"), "precious");
        if (linkPath != "$VRDTB")
            FillCard(card.root);
        WriteAll(card.root + ".tellmo-staging/new/B - y/ncc.html", "half");
        if (linkPath == "$VRMusic")
            QDir(card.root + "$VRMusic").removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(card.root + linkPath).path()));
        QVERIFY(QFile::link(elsewhere.filePath("precious"), card.root + linkPath));
        const QStringList before = CardTree(card.root);
        TRecordedNotifier notes;
        if (refused) {
            try {
                TCardHousekeeping(notes).doEraseDestination(card.root);
                QFAIL("an erase went through a link");
            } catch (const EDestinationRefused &e) {
                QVERIFY2(e.Message().contains(card.root + linkPath) && e.Message().contains("är en länk"),
                         qPrintable(e.Message()));
            }
            QCOMPARE(CardTree(card.root), before);
        } else {
            TCardHousekeeping(notes).doEraseDestination(card.root);
            // Book folders go; a link in "$VRDTB" is not one and stays.
            const QStringList left = linkPath == "$VRDTB/03 - C - z" ? QStringList{"03 - C - z/"} : QStringList();
            QCOMPARE(CardTree(card.root + "$VRDTB").filter("/"), left);
            QVERIFY(!QFileInfo::exists(card.root + ".tellmo-staging"));
        }
        QCOMPARE(CardTree(elsewhere.path()), (QStringList{"precious/", "precious/file"}));
    }

    void refusals_data()
    {
        // Where the destination lies: the system disk at "/" (fixed or
        // "removable root": a disk holding the system is never a card,
        // whatever it reports), a "pulled" card. A destination not given, a
        // relative one and a fixed USB disk: destinations.EraseOnCard.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("message");
        QTest::newRow("fixed system disk") << "root"
                                           << "Målet är inte ett minneskort";
        QTest::newRow("system on removable media") << "removable root"
                                                   << "Målet är inte ett minneskort";
        QTest::newRow("folder on a system on removable media") << "removable root folder"
                                                               << "Målet är inte ett minneskort";
        QTest::newRow("card pulled out") << "pulled"
                                         << "Målet är inte ett minneskort";
    }
    void refusals()
    {
        QFETCH(QString, where);
        QFETCH(QString, message);
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        const TFakeMount fixed = mounts.addCard(TDisk::FixedUsb, "FAST");
        FillCard(card.root);
        FillCard(fixed.root);
        mounts.addRootFileSystem(where.startsWith("removable root"));
        QString destination;
        if (where.startsWith("root") || where == "removable root")
            destination = "/";
        else if (where == "removable root folder")
            destination = "/home/anna/";
        else if (where == "pulled") {
            mounts.removeMount(card);
            destination = card.root;
        }
        const QStringList before = CardTree(card.root) + CardTree(fixed.root);

        TRecordedNotifier notes;
        try {
            TCardHousekeeping(notes).doEraseDestination(destination);
            QFAIL("not refused");
        } catch (const EDestinationRefused &e) {
            QCOMPARE(e.Message(), message);
        }
        QCOMPARE(CardTree(card.root) + CardTree(fixed.root), before);
    }

    void flushOfAPulledCardFails()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        TRecordedNotifier notes;
        const TCardHousekeeping housekeeping(notes);
        housekeeping.doFlushDrive(card.root);
        mounts.removeMount(card);
        // The message names the card as the run knew it, not the system's
        // drive that its folder falls back to.
        try {
            housekeeping.doFlushDrive(card.root);
            QFAIL("a pulled card was flushed");
        } catch (const ECopyError &e) {
            QVERIFY2(e.Message().startsWith("Kunde inte skriva klart till minneskortet " + card.root + ":"),
                     qPrintable(e.Message()));
        }
        QVERIFY(notes.shown.isEmpty());
    }

    void eject_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("ejected");
        QTest::addColumn<QString>("logged"); // the Error line, empty when none
        QTest::newRow("ejected") << "ok" << true << "";
        QTest::newRow("refused") << "busy" << false << "Failed to eject drive, Unmount refused: card in use";
        QTest::newRow("card pulled out") << "pulled" << false << "Failed to eject drive, invalid handle";
        QTest::newRow("fixed disk") << "fixed" << false << "Failed to eject drive, invalid handle";
    }
    void eject()
    {
        PRIVATEBUS_SKIP_IF_UNAVAILABLE();
        QFETCH(QString, situation);
        QFETCH(bool, ejected);
        QFETCH(QString, logged);
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(situation == "fixed" ? TDisk::FixedUsb : TDisk::RemovableUsb);
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        const auto blocks = udisks.addCard(card);
        if (situation == "busy")
            udisks.setError(blocks.block, "Unmount", "org.freedesktop.UDisks2.Error.DeviceBusy",
                            "Unmount refused: card in use");
        if (situation == "pulled")
            mounts.removeMount(card);
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));

        TRecordedNotifier notes;
        QString reason;
        QCOMPARE(TCardHousekeeping(notes).doEjectDrive(card.root, &reason), ejected);
        if (ejected) {
            QVERIFY(notes.shown.isEmpty());
            QCOMPARE(udisks.removalCalls(), (QStringList{blocks.block + " Unmount", blocks.drive + " Eject"}));
            QVERIFY(GlobalLogMessages().isEmpty());
        } else {
            QCOMPARE(notes.shown, QStringList{"Tellmo Vuzoruzize|Misslyckades mata ut minneskortet"});
            QCOMPARE(GlobalLogMessages(), QStringList{logged});
            QVERIFY(GlobalLog().Lines().front().contains("ERROR"));
            QVERIFY(logged.endsWith(reason));
            // Nothing but a card is ever asked to go.
            if (situation != "busy")
                QCOMPARE(udisks.removalCalls(), QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(TestCardHousekeeping)
#include "tst_CardHousekeeping.moc"
