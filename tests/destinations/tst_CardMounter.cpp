// Cards the desktop left unmounted, mounted through a mock UDisks2 on a
// private system bus whose Mount puts the card into the fake mount table:
// which file systems count as cards, a failed mount tried once and logged
// once, a card put away left unmounted, the desktop's automounter going
// first, the rate of the checks, and the card then listed with its name.
#include "DestinationsFixture.h"

#include "CardMounter.h"
#include "Devices.h"
#include "LoggedTestCase.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

using TDisk = TFakeMounts::TDisk;
using namespace std::chrono_literals;

namespace {

const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

// One check of the mounter, waited for; whether it mounted a card.
bool Check(TCardMounter &AMounter)
{
    // The spy is set up before Poll so that no signal can slip past it. QSignalSpy::wait only
    // counts signals that arrive while it waits, so this relies on Checked coming from the event
    // loop and not from inside Poll.
    QSignalSpy checked(&AMounter, &TCardMounter::Checked);
    AMounter.Poll();
    // A Poll that starts no check leaves IsChecking false and ends here at once, without the
    // ten-second wait. False can therefore mean that no check began, that it timed out, or that it
    // mounted nothing, so tests that expect false also look at the mount calls or the log.
    if (!AMounter.IsChecking() || !checked.wait(10000))
        return false;
    return checked.front().front().toBool();
}

// QStringList::filter matches the text anywhere in a message, not just at its start.
QStringList Messages(const QString &APrefix)
{
    return GlobalLogMessages().filter(APrefix);
}

} // namespace

// The tests set up the fake mount table first, then the mock service, then the mounter. Locals are
// destroyed in reverse, so the mounter goes before the bus it talks to and the mock before the
// table its Mount fills.
class TestCardMounter : public TLoggedTestCase
{
    Q_OBJECT
private slots:
    void init()
    {
        PRIVATEBUS_SKIP_IF_UNAVAILABLE();
        TLoggedTestCase::init();
    }

    void mountsCardsOnly_data()
    {
        // The drive's Removable and MediaRemovable, the block's hints, and
        // whether it holds a file system.
        QTest::addColumn<bool>("removable");
        QTest::addColumn<bool>("mediaRemovable");
        QTest::addColumn<bool>("hintAuto");
        QTest::addColumn<bool>("hintIgnore");
        QTest::addColumn<bool>("hintSystem");
        QTest::addColumn<bool>("fileSystem");
        QTest::addColumn<bool>("mounted");

        // The first three rows show that either removable flag is enough. Each later row departs
        // from this one in a single respect, the fixed disk by lacking both flags, so a wrong
        // result points at the rule that broke.
        QTest::newRow("USB stick") << true << true << true << false << false << true << true;
        QTest::newRow("card in a reader that stays") << false << true << true << false << false << true << true;
        QTest::newRow("USB disk unplugged as a whole") << true << false << true << false << false << true << true;
        QTest::newRow("fixed disk") << false << false << true << false << false << true << false;
        QTest::newRow("not to be mounted by itself") << true << true << false << false << false << true << false;
        QTest::newRow("to be hidden") << true << true << true << true << false << true << false;
        QTest::newRow("a system device") << true << true << true << false << true << true << false;
        QTest::newRow("no file system") << true << true << true << false << false << false << false;
    }
    void mountsCardsOnly()
    {
        QFETCH(bool, removable);
        QFETCH(bool, mediaRemovable);
        QFETCH(bool, hintAuto);
        QFETCH(bool, hintIgnore);
        QFETCH(bool, hintSystem);
        QFETCH(bool, fileSystem);
        QFETCH(bool, mounted);

        TFakeMounts mounts;
        const TFakeMount card = mounts.addUnmountedCard(TDisk::RemovableUsb);
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        TMockUDisks2::Card objects;
        if (fileSystem) {
            objects = udisks.addUnmountedCard(mounts, card);
        } else {
            // Built by hand because the helper above makes a block that can be mounted. The last
            // argument leaves the file system out, while the device number stays that of the card.
            objects.drive = udisks.addDrive("Fake_Card");
            objects.block = udisks.addBlock("sdb", card.deviceNumber(), objects.drive, false);
        }
        // The properties are set before the mounter exists, so its very first check already sees
        // the row's values.
        udisks.setProperty(objects.drive, kDrive, "Removable", removable);
        udisks.setProperty(objects.drive, kDrive, "MediaRemovable", mediaRemovable);
        udisks.setProperty(objects.block, kBlock, "HintAuto", hintAuto);
        udisks.setProperty(objects.block, kBlock, "HintIgnore", hintIgnore);
        udisks.setProperty(objects.block, kBlock, "HintSystem", hintSystem);
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));

        TCardMounter mounter;
        // The first value is the least time between checks, the second how long a new card is left
        // to the desktop. With both at zero, checks can follow each other directly and the first
        // may already mount.
        mounter.setTiming(0ms, 0ms);
        QCOMPARE(Check(mounter), mounted);
        QCOMPARE(udisks.mountCalls(), mounted ? QStringList{objects.block + " Mount"} : QStringList());
        QCOMPARE(FindAvailableRemovableDrives(), mounted ? QStringList{card.root} : QStringList());
        if (mounted)
            QCOMPARE(Messages("Mounted card"), QStringList{"Mounted card /dev/sdb1 at " + card.mountPoint});
        // Mounted (or not a card): the next checks leave it as it is.
        QCOMPARE(Check(mounter), false);
        // The count is taken again because a repeated Mount call that failed would also make Check
        // return false.
        QCOMPARE(udisks.mountCalls().size(), mounted ? 1 : 0);
    }

    void failedMountIsTriedOnce()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addUnmountedCard(TDisk::SdCard);
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        const auto objects = udisks.addUnmountedCard(mounts, card);
        udisks.setError(objects.block, "Mount", "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain",
                        "Not authorized to perform operation");

        TCardMounter mounter;
        mounter.setTiming(0ms, 0ms);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Check(mounter), false);
        // Three checks, one call: the second and third must remember the failure.
        QCOMPARE(udisks.mountCalls(), QStringList{objects.block + " Mount"});
        QCOMPARE(Messages("Failure when mounting a card"),
                 QStringList{"Failure when mounting a card: /dev/mmcblk0p1: Not authorized to perform operation"});
        // The comparison above shows that the message text itself carries no such mark, so the
        // whole log line is read here.
        QVERIFY(GlobalLog().Lines().filter("Failure when mounting").front().contains("EXCEPT"));
        QCOMPARE(FindAvailableRemovableDrives(), QStringList());

        // Pulled out and put in again, the same card is not tried again,
        // even where it would mount now.
        udisks.removeObject(objects.block);
        // This check runs while the block is gone, so the mounter gets to see the slot empty.
        // Without it, removal and return would fall between two checks and look like no change.
        QCOMPARE(Check(mounter), false);
        udisks.setError(objects.block, "Mount", "", "");
        const QString again = udisks.addBlock("mmcblk0p1", card.deviceNumber(), objects.drive, true, {});
        // The object path is the same as before, so the path alone cannot tell a returning card
        // from a new one.
        QCOMPARE(again, objects.block);
        udisks.prepareMount(again, mounts, card);
        QCOMPARE(Check(mounter), false);
        QCOMPARE(udisks.mountCalls().size(), 1);
        // Another card in that slot is.
        udisks.removeObject(again);
        QCOMPARE(Check(mounter), false);
        udisks.addBlock("mmcblk0p1", card.deviceNumber(), objects.drive, true, {});
        // Only the IdUUID differs from the card that failed; path, device number and drive are the
        // same. It is set before the next check, which thus meets the block with its new identity.
        udisks.setProperty(again, kBlock, "IdUUID", "4A21-0000");
        udisks.prepareMount(again, mounts, card);
        QCOMPARE(Check(mounter), true);
        QCOMPARE(FindAvailableRemovableDrives(), QStringList{card.root});
    }

    void cardPutAwayStaysUnmounted()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::SdCard);
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        // A built-in reader can neither eject nor power off: once ejected,
        // the card's file system stays there, unmounted.
        udisks.addCard(card, false, false);
        TCardMounter mounter;
        mounter.setTiming(0ms, 0ms);
        // The card is already mounted, so there is nothing to do, but the mounter gets to see it
        // in place before it is put away.
        QCOMPARE(Check(mounter), false);

        platform::EjectDrive(card.root.toStdString());
        // Taken out of the table by hand; the block stays on the bus, which is just the state a
        // mounter could mistake for a new card.
        mounts.removeMount(card);
        QCOMPARE(Check(mounter), false);
        QCOMPARE(Check(mounter), false);
        QCOMPARE(udisks.mountCalls(), QStringList());

        // A card put into another reader afterwards is mounted.
        const TFakeMount second = mounts.addUnmountedCard(TDisk::RemovableUsb, "ANDRA");
        udisks.addUnmountedCard(mounts, second);
        QCOMPARE(Check(mounter), true);
        QCOMPARE(FindAvailableRemovableDrives(), QStringList{second.root});
    }

    void desktopMountsFirst_data()
    {
        QTest::addColumn<bool>("desktopMounts");
        QTest::newRow("the desktop mounts the card") << true;
        QTest::newRow("nobody does") << false;
    }
    void desktopMountsFirst()
    {
        QFETCH(bool, desktopMounts);
        TFakeMounts mounts;
        const TFakeMount card = mounts.addUnmountedCard(TDisk::RemovableUsb);
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        const auto objects = udisks.addUnmountedCard(mounts, card);
        TCardMounter mounter;
        mounter.setTiming(0ms, 300ms);
        // The card has only just been seen and its 300 ms are not over, so no call may go out yet.
        QCOMPARE(Check(mounter), false);
        QCOMPARE(udisks.mountCalls(), QStringList());

        if (desktopMounts) {
            // The test plays the desktop: its own Mount call goes to the mock, which puts the card
            // into the fake table.
            auto call = QDBusMessage::createMethodCall("org.freedesktop.UDisks2", objects.block,
                                                       "org.freedesktop.UDisks2.Filesystem", "Mount");
            call << QVariantMap();
            QCOMPARE(udisks.bus().connection().call(call).type(), QDBusMessage::ReplyMessage);
        }
        // 400 ms is past the 300 ms wait, so the next check is free to mount.
        QTest::qWait(400);
        QCOMPARE(Check(mounter), !desktopMounts);
        // One call in both rows: the desktop's in the first, the mounter's in the second.
        QCOMPARE(udisks.mountCalls().size(), 1);
        QCOMPARE(FindAvailableRemovableDrives(), QStringList{card.root});
    }

    void checksAtMostEveryInterval()
    {
        TFakeMounts mounts;
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        TCardMounter mounter;
        mounter.setTiming(1500ms, 0ms);
        // This check finds no card, but it starts the 1500 ms interval that the next Poll runs
        // into.
        QCOMPARE(Check(mounter), false);

        const TFakeMount card = mounts.addUnmountedCard(TDisk::RemovableUsb);
        udisks.addUnmountedCard(mounts, card);
        mounter.Poll();
        QVERIFY(!mounter.IsChecking());
        // The comma expression polls anew on each try and then asks whether a check began. The
        // 3000 ms limit leaves twice the interval.
        QTRY_VERIFY_WITH_TIMEOUT((mounter.Poll(), mounter.IsChecking()), 3000);
        QTRY_COMPARE(udisks.mountCalls().size(), 1);
    }

    void mountedCardIsListedByItsName()
    {
        TFakeMounts mounts;
        // The mount folder bears the device's name, so a caption with KORT can only come from the
        // label set below.
        const TFakeMount card = mounts.addUnmountedCard(TDisk::RemovableUsb, "sdb1");
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        udisks.setLabel(udisks.addUnmountedCard(mounts, card).block, "KORT");

        TDestinationList list;
        list.CardMounter().setTiming(3000ms, 0ms);
        QSignalSpy rebuilt(&list, &TDestinationList::ButtonsChanged);
        list.doCheckForCard();
        // Still empty, as the mount is answered only once the event loop runs, which the waiting
        // comparison below allows.
        QCOMPARE(list.DestinationDrives(), QStringList());
        // Listed as soon as the mount is done, not at the next poll.
        QTRY_COMPARE(list.DestinationDrives(), QStringList{card.root});
        QCOMPARE(rebuilt.count(), 1);
        const auto entries = list.Entries();
        QCOMPARE(entries.size(), std::size_t(1));
        QVERIFY2(entries[0].Caption.startsWith("KORT ("), qPrintable(entries[0].Caption));
        QCOMPARE(entries[0].Path, card.root);
    }

    void noDiskServiceIsSaidOnce()
    {
        // Nothing here sets the variable back, and it holds for the whole process. Qt Test runs
        // the slots in the order declared, so this test stands last.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tellmo-no-system-bus");
        TCardMounter mounter;
        mounter.setTiming(0ms, 0ms);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Check(mounter), false);
        QCOMPARE(Messages("Cards cannot be mounted here").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCardMounter)
#include "tst_CardMounter.moc"
