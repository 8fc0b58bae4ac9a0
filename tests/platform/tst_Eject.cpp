// Ejecting a card through a mock UDisks2 on a private system bus: which
// removal calls are made, in which order, and the reason given on failure.
#include "Devices.h"
#include "FakeMounts.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"

#include <QTest>

namespace {

// Error names for the mock to answer with: removal() gives kBusy to a failing Unmount and kFailed
// to a failing drive method. The expected outcomes hold only the message text, so a changed name
// here would not show in them.
const QString kBusy = QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy");
const QString kFailed = QStringLiteral("org.freedesktop.UDisks2.Error.Failed");

// Runs EjectDrive and returns the exception's kind and text, or "ok".
QString eject(const QString &ARoot)
{
    // Folds result and exception type into one string, so that a table row can state both in a
    // single column. The prefix tells the two exception types apart; an exception of another type
    // is not caught here and leaves the helper.
    try {
        platform::EjectDrive(ARoot.toStdString());
        return QStringLiteral("ok");
    } catch (const platform::DriveNotFoundError &e) {
        return QStringLiteral("not found: ") + QString::fromStdString(e.what());
    } catch (const platform::EjectError &e) {
        return QStringLiteral("failed: ") + QString::fromStdString(e.what());
    }
}

} // namespace

// Each test describes a card in TFakeMounts, shows a matching or deliberately wrong picture of it
// on a mock UDisks2, runs eject() on the card's root and compares the outcome. Where a mock runs,
// its removalCalls() is checked too: the list is compared whole, so an extra, missing or swapped
// call fails as well as a wrong outcome.
class TestEject : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() before every test function and again before every data row, so the
    // condition is checked anew for each of them.
    void init() { PRIVATEBUS_SKIP_IF_UNAVAILABLE(); }

    void removal_data()
    {
        QTest::addColumn<bool>("ejectable");
        QTest::addColumn<bool>("canPowerOff");
        QTest::addColumn<QString>("failing");   // methods that fail, joined by ','
        QTest::addColumn<QStringList>("calls"); // "U" block Unmount, "E" drive Eject, "P" drive PowerOff
        QTest::addColumn<QString>("outcome");

        QTest::newRow("eject") << true << true << "" << QStringList{"U", "E"} << "ok";
        // A refused Eject is not yet a failure: PowerOff is tried next, and its success makes the
        // whole outcome "ok" with no trace of the first refusal.
        QTest::newRow("eject fails, power off") << true << true << "Eject" << QStringList{"U", "E", "P"} << "ok";
        QTest::newRow("not ejectable, power off") << false << true << "" << QStringList{"U", "P"} << "ok";
        // With both ways refused, the text holds both reasons in the order of the attempts, joined
        // by "; ".
        QTest::newRow("both fail") << true << true << "Eject,PowerOff" << QStringList{"U", "E", "P"}
                                   << "failed: Eject refused; PowerOff refused";
        QTest::newRow("power off fails") << false << true << "PowerOff" << QStringList{"U", "P"}
                                         << "failed: PowerOff refused";
        // A refused Unmount ends the attempt: the list stops at "U" although this drive could do
        // both Eject and PowerOff.
        QTest::newRow("busy card stays") << true << true << "Unmount" << QStringList{"U"} << "failed: Unmount refused";
        // A built-in reader can do neither; the card may go once unmounted.
        QTest::newRow("neither eject nor power off") << false << false << "" << QStringList{"U"} << "ok";
    }
    void removal()
    {
        QFETCH(bool, ejectable);
        QFETCH(bool, canPowerOff);
        QFETCH(QString, failing);
        QFETCH(QStringList, calls);
        QFETCH(QString, outcome);

        TFakeMounts mounts;
        const TFakeMount mount = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "Kort, med blank");
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        const auto card = udisks.addCard(mount, ejectable, canPowerOff);
        // SkipEmptyParts matters for the rows where nothing fails: splitting "" would otherwise
        // give one empty method name and set an error for it. "Eject,PowerOff" gives two rounds,
        // both on the drive object; Unmount is a method of the block object. The message "Eject
        // refused" made here is what the outcome column expects.
        for (const QString &method : failing.split(',', Qt::SkipEmptyParts))
            udisks.setError(method == "Unmount" ? card.block : card.drive, method,
                            method == "Unmount" ? kBusy : kFailed, method + " refused");
        // Asked again after the setup, because setError's success is not checked on its own; a
        // mock that failed here would otherwise look like a wrong outcome of the eject.
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));

        QCOMPARE(eject(mount.root), outcome);

        // Turns the letters into the mock's "object method" form. For {"U", "E"} this gives the
        // block's Unmount followed by the drive's Eject.
        QStringList expected;
        for (const QString &c : calls)
            expected << (c == "U"   ? card.block + " Unmount"
                         : c == "E" ? card.drive + " Eject"
                                    : card.drive + " PowerOff");
        QCOMPARE(udisks.removalCalls(), expected);
    }

    void matchesByDeviceNumber()
    {
        TFakeMounts mounts;
        const TFakeMount first = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "first");
        const TFakeMount second = mounts.addCard(TFakeMounts::TDisk::SdCard, "second");
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        // The names and mount points the service shows point the wrong way;
        // only the device numbers tell which block is which card.
        const QString firstDrive = udisks.addDrive("first_drive");
        const QString secondDrive = udisks.addDrive("second_drive");
        // This block has the mount point of the first card but the device number of the second. A
        // lookup by mount point would choose it, and the test would then see an Unmount of sdb1
        // and an Eject of second_drive.
        const QString misleading = udisks.addBlock("sdb1", second.deviceNumber(), secondDrive, true,
                                                   {first.mountPoint});
        const QString right = udisks.addBlock("mmcblk0p1", first.deviceNumber(), firstDrive, true, {"/media/other"});
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));

        // The root may be given without its trailing slash.
        QCOMPARE(eject(first.mountPoint), QStringLiteral("ok"));
        QCOMPARE(udisks.removalCalls(), (QStringList{right + " Unmount", firstDrive + " Eject"}));
        // The exact comparison above already rules out calls on this block, so its path is not
        // needed in a check of its own.
        Q_UNUSED(misleading);
    }

    void otherFileSystemsOfTheCardGoFirst()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "KORT");
        const TFakeMount other = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "ANNAN");
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        const auto blocks = udisks.addCard(card);
        // Same drive as the card but a device number of its own, so it can be found only by way of
        // the drive that both blocks belong to.
        const QString secondPartition = udisks.addBlock("sdb2", card.deviceNumber() + 1, blocks.drive, true,
                                                        {"/media/KORT2"});
        // This block and the next two additions must leave no trace in the calls: there is nothing
        // to unmount on sdb3 and sdb4, and the second card sits on a drive of its own.
        udisks.addBlock("sdb3", card.deviceNumber() + 2, blocks.drive, true, {});  // not mounted
        udisks.addBlock("sdb4", card.deviceNumber() + 3, blocks.drive, false, {}); // no file system
        udisks.addCard(other);                                                     // another card
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));

        QCOMPARE(eject(card.root), QStringLiteral("ok"));
        // The order is part of the check: first the file system that was asked for, then the other
        // mounted one, and a single Eject once both are unmounted.
        QCOMPARE(udisks.removalCalls(),
                 (QStringList{blocks.block + " Unmount", secondPartition + " Unmount", blocks.drive + " Eject"}));
    }

    void otherFileSystemBusyKeepsTheCard()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::SdCard);
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        const auto blocks = udisks.addCard(card);
        const QString second = udisks.addBlock("mmcblk0p2", card.deviceNumber() + 1, blocks.drive, true,
                                               {"/media/data"});
        udisks.setError(second, "Unmount", kBusy, "target is busy");
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));

        // The card's own file system is already unmounted when the second one refuses. The drive
        // must then get neither Eject nor PowerOff, since its other partition is still in use.
        QCOMPARE(eject(card.root), QStringLiteral("failed: target is busy"));
        QCOMPARE(udisks.removalCalls(), (QStringList{blocks.block + " Unmount", second + " Unmount"}));
    }

    void driveCannotBeReached_data()
    {
        // Only the start of the outcome is compared. The prefix settles which exception was
        // thrown, and the wording after it may vary.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("outcomePrefix");

        QTest::newRow("card pulled out") << "pulled"
                                         << "not found: ";
        QTest::newRow("service does not know the device") << "unknown"
                                                          << "not found: ";
        QTest::newRow("block without a file system") << "no-filesystem"
                                                     << "failed: ";
        QTest::newRow("no disk service on the bus") << "no-service"
                                                    << "failed: cannot ask the disk service";
    }
    void driveCannotBeReached()
    {
        QFETCH(QString, situation);
        QFETCH(QString, outcomePrefix);

        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb);
        // The bus is made apart from the mock so that "no-service" can have a working bus with no
        // disk service on it. In that row the optional below stays empty.
        TPrivateBus bus;
        QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
        std::optional<TMockUDisks2> udisks;
        if (situation != "no-service") {
            udisks.emplace(bus);
            QVERIFY2(udisks->isValid(), qPrintable(udisks->errorString()));
            const QString drive = udisks->addDrive("drive");
            // The block stays on the bus while the card leaves the mount table, so "not found" has
            // to come from the missing mount and not from the service.
            if (situation == "pulled") {
                udisks->addBlock("sdb1", card.deviceNumber(), drive, true, {card.mountPoint});
                mounts.removeMount(card);
            } else if (situation == "unknown") {
                // The mount point fits but the number is one too high, so no block carries the
                // card's device number.
                udisks->addBlock("sdb1", card.deviceNumber() + 1, drive, true, {card.mountPoint});
            } else {
                // Here the number does fit, so the device is known; without a file system to
                // unmount the result is an EjectError and not "not found".
                udisks->addBlock("sdb1", card.deviceNumber(), drive, false, {});
            }
        }

        const QString outcome = eject(card.root);
        QVERIFY2(outcome.startsWith(outcomePrefix), qPrintable(outcome));
        // In none of these situations may a removal call have reached the service.
        if (udisks)
            QCOMPARE(udisks->removalCalls(), QStringList());
    }

    void busUnreachable()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb);
        // Points the system bus at a socket path inside the fake mount folder where nothing
        // listens, so connecting fails before any service can be asked.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(mounts.path()) + "/no-bus");
        const QString outcome = eject(card.root);
        // Must come before the check: a failing QVERIFY2 returns from the function at once and
        // would leave the false address set for the rest of the process.
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        QVERIFY2(outcome.startsWith("failed: cannot reach the system bus"), qPrintable(outcome));
    }
};

// Gives a main() with a core application only, so no display is needed. The class with Q_OBJECT is
// defined in this .cpp, which is why the moc output is included after it.
QTEST_GUILESS_MAIN(TestEject)
#include "tst_Eject.moc"
