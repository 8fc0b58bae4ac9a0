// Cards as Windows shows them: a removable drive letter listed as a card and
// captioned with its letter and label, paths on it found on that drive, the
// drive holding Windows never erased, and an erase on the card itself.
// Runs under Wine only (scripts/test-windows.sh), on the drive E: that the
// script maps to a fresh folder and labels KORT; Wine keeps a drive's label
// in the file .windows-label at its root, which tells that drive from a real
// card, whose books must never be erased by a test.
#include "DestinationsFixture.h"

#include "CardHousekeeping.h"
#include "DestinationChecks.h"
#include "DestinationErrors.h"
#include "Drives.h"
#include "LoggedTestCase.h"

#include <QTest>

namespace {

const QString kCard = QStringLiteral("E:\\");

} // namespace

class TestDriveLetters : public TLoggedTestCase
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
#ifndef Q_OS_WIN
        QSKIP("Drive letters are Windows's");
#endif
        if (!QFile::exists(kCard + QStringLiteral(".windows-label")))
            QSKIP("No Wine drive E: made by scripts/test-windows.sh");
        TLoggedTestCase::initTestCase();
    }

    void cardListedWithLetterAndLabel()
    {
        QVERIFY2(FindAvailableRemovableDrives().contains(kCard), qPrintable(FindAvailableRemovableDrives().join(' ')));
        QCOMPARE(CardLabels({kCard}), QStringList{QStringLiteral("KORT")});
        TDestinationList list;
        list.setSearch([] { return QStringList{kCard}; });
        list.doCheckForCard();
        const auto entries = list.Entries();
        QCOMPARE(entries.size(), std::size_t(1));
        QCOMPARE(entries[0].Roots, QStringList{kCard});
        QVERIFY2(entries[0].Caption.startsWith(QStringLiteral("E:\\ KORT (")), qPrintable(entries[0].Caption));
    }

    void drivesOfPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("removable");
        QTest::addColumn<bool>("system");
        const QString system = QString::fromStdString(platform::SystemDriveRoot());
        QTest::newRow("card root") << kCard << kCard << true << false;
        QTest::newRow("book on the card") << "E:\\$VRDTB\\01 - Bok" << kCard << true << false;
        QTest::newRow("forward slashes, small letter") << "e:/$VRDTB/bok" << kCard << true << false;
        QTest::newRow("Windows folder") << system + "Windows" << system << false << true;
    }

    void drivesOfPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        QFETCH(bool, removable);
        QFETCH(bool, system);
        const auto drive = DestinationDriveOf(path);
        QVERIFY(drive);
        QCOMPARE(drive->root.toUpper(), root.toUpper());
        QCOMPARE(drive->removable, removable);
        QCOMPARE(drive->systemDrive, system);
    }

    void eraseRefused_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << "" << TCardHousekeeping::NoDestinationMessage();
        QTest::newRow("system drive") << QString::fromStdString(platform::SystemDriveRoot())
                                      << TCardHousekeeping::NotACardMessage();
        QTest::newRow("relative") << "E:bok" << TCardHousekeeping::NotACardMessage();
    }

    void eraseRefused()
    {
        QFETCH(QString, destination);
        QFETCH(QString, message);
        try {
            TCardHousekeeping::CheckErasable(destination);
            QFAIL("no refusal");
        } catch (const EDestinationRefused &e) {
            QCOMPARE(e.Message(), message);
        }
    }

    void eraseOnTheCard()
    {
        QVERIFY(WriteAll(kCard + "$VRDTB/01 - A - x/ncc.html", "a"));
        QVERIFY(WriteAll(kCard + "$VRDTB/01 - A - x/sub/dtb_0001.mp3", "aa"));
        QVERIFY(WriteAll(kCard + "$VRDTB/info.txt", "info"));
        QVERIFY(WriteAll(kCard + "Music/keep.mp3", "keep"));
        TRecordedNotifier notes;
        TCardHousekeeping(notes).doEraseDestination(kCard);
        QStringList tree = CardTree(kCard);
        tree.removeAll(QStringLiteral(".windows-label"));
        QCOMPARE(tree, (QStringList{"$VRDTB/", "$VRDTB/info.txt", "$VRMusic/", "$VRNotes/", "$VROtherBooks/",
                                    "$VRPodcasts/", "$VRText/", "Music/", "Music/keep.mp3"}));
        QVERIFY(notes.shown.isEmpty());
        QCOMPARE(TCardHousekeeping::SpaceFreedByErase(kCard), std::int64_t(0));
        QDir(kCard + "Music").removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestDriveLetters)
#include "tst_DriveLetters.moc"
