// The names cards go by: the volume label from the disk service (a mock
// UDisks2 on a private system bus) or from the label links of a fake
// /dev/disk, else the mount folder's name; a label looked up once while the
// card stays mounted, and a disk service that hangs costing the caller only
// a moment.
#include "Drives.h"
#include "FakeMounts.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

namespace {

// The card's label in the drive list; a null text when it is not listed.
QString labelOf(const TFakeMount &ACard)
{
    for (const auto &drive : platform::ListDrives()) {
        if (QString::fromStdString(drive.root) == ACard.root)
            return QString::fromStdString(drive.label);
    }
    return {};
}

} // namespace

class TestDriveLabels : public QObject
{
    Q_OBJECT
private slots:
    void label_data()
    {
        // link: the card's label link ("" for none); linkElsewhere: the link
        // names another device; service: the label the disk service reports
        // (null: no service); serviceElsewhere: for another device.
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("linkElsewhere");
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("serviceElsewhere");
        QTest::addColumn<QString>("expected");

        QTest::newRow("no label: the folder's name") << "" << false << QString() << false << "KORTMAPP";
        QTest::newRow("label link") << "KORT" << false << QString() << false << "KORT";
        QTest::newRow("escaped link: blank, slash, backslash, non-ASCII")
            << "MINA BÖCKER/2\\a" << false << QString() << false << "MINA BÖCKER/2\\a";
        QTest::newRow("link of another device") << "ANNAN" << true << QString() << false << "KORTMAPP";
        QTest::newRow("disk service before the link") << "KORT" << false << "TJÄNST KORT" << false << "TJÄNST KORT";
        QTest::newRow("disk service without a label") << "KORT" << false << "" << false << "KORT";
        QTest::newRow("disk service, label of another device") << "KORT" << false << "ANNAN" << true << "KORT";
        QTest::newRow("disk service, no link") << "" << false << "SD" << false << "SD";
    }
    void label()
    {
        QFETCH(QString, link);
        QFETCH(bool, linkElsewhere);
        QFETCH(QString, service);
        QFETCH(bool, serviceElsewhere);
        QFETCH(QString, expected);

        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "KORTMAPP");
        const TFakeMount other = mounts.addUnmountedCard(TFakeMounts::TDisk::RemovableUsb, "annan");
        if (!link.isEmpty())
            mounts.setLabel(linkElsewhere ? other : card, link);

        std::unique_ptr<TPrivateBus> bus;
        std::unique_ptr<TMockUDisks2> udisks;
        if (!service.isNull()) {
            PRIVATEBUS_SKIP_IF_UNAVAILABLE();
            bus = std::make_unique<TPrivateBus>();
            udisks = std::make_unique<TMockUDisks2>(*bus);
            QVERIFY2(udisks->isValid(), qPrintable(udisks->errorString()));
            const QString block = serviceElsewhere ? udisks->addCard(other).block : udisks->addCard(card).block;
            udisks->setLabel(block, service);
            QVERIFY2(udisks->isValid(), qPrintable(udisks->errorString()));
        }
        QCOMPARE(labelOf(card), expected);
    }

    void onlyCardsHaveLabels()
    {
        TFakeMounts mounts;
        const TFakeMount disk = mounts.addCard(TFakeMounts::TDisk::FixedUsb, "DISK");
        mounts.setLabel(disk, "DATA");
        const TFakeMount root = mounts.addRootFileSystem();
        QCOMPARE(labelOf(disk), QString(""));
        QCOMPARE(labelOf(root), QString(""));
    }

    void labelStaysWhileMounted()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::SdCard, "KORTMAPP");
        mounts.setLabel(card, "EN");
        QCOMPARE(labelOf(card), QString("EN"));
        // Relabelled while mounted (the links change, the mounted card does
        // not show it): the label found first stays.
        mounts.setLabel(card, "TVÅ");
        QCOMPARE(labelOf(card), QString("EN"));
        // Unmounted and mounted again: looked up anew.
        mounts.removeMount(card);
        QVERIFY(labelOf(card).isNull());
        mounts.mountCard(card);
        QCOMPARE(labelOf(card), QString("TVÅ"));
    }

    void hungDiskServiceCostsAMoment()
    {
        PRIVATEBUS_SKIP_IF_UNAVAILABLE();
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TFakeMounts::TDisk::RemovableUsb, "KORTMAPP");
        mounts.setLabel(card, "KORT");
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        udisks.setLabel(udisks.addCard(card).block, "TJÄNST");
        udisks.setAnswerDelay(5);
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(labelOf(card), QString("KORT"));
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestDriveLabels)
#include "tst_DriveLabels.moc"
