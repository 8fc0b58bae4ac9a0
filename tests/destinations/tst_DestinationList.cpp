// Finding the cards and keeping the window's drive list: which drives count,
// the all-drives entry, change detection that keeps NeedToEjectCard, and a
// rebuild held back while a book is dragged.
#include "DestinationsFixture.h"

#include "DestinationList.h"
#include "FakeMounts.h"
#include "LoggedTestCase.h"

#include <QSignalSpy>
#include <QTest>

using TDisk = TFakeMounts::TDisk;

class TestDestinationList : public TLoggedTestCase
{
    Q_OBJECT
private slots:
    void search_data()
    {
        // Each letter adds one drive: U a USB card, S an SD card, F a fixed
        // USB disk, E an empty slot, R the system disk at "/", V a virtual
        // file system. Expected: the cards' names in order, "*" for the
        // all-drives entry.
        QTest::addColumn<QString>("drives");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no drive") << "" << QStringList{};
        QTest::newRow("system disk and tmpfs only") << "RV" << QStringList{};
        QTest::newRow("one card") << "U" << QStringList{"d0"};
        QTest::newRow("SD card") << "S" << QStringList{"d0"};
        QTest::newRow("two cards and all") << "US" << QStringList{"d0", "d1", "*"};
        QTest::newRow("empty slot") << "E" << QStringList{};
        QTest::newRow("fixed USB disk") << "F" << QStringList{};
        QTest::newRow("card among others") << "RFEUV" << QStringList{"d3"};
    }
    void search()
    {
        QFETCH(QString, drives);
        QFETCH(QStringList, expected);
        TFakeMounts mounts;
        QMap<QString, QString> roots;
        for (int i = 0; i < drives.size(); ++i) {
            const QString name = QStringLiteral("d%1").arg(i);
            switch (drives.at(i).toLatin1()) {
            case 'U':
                roots[name] = mounts.addCard(TDisk::RemovableUsb, name).root;
                break;
            case 'S':
                roots[name] = mounts.addCard(TDisk::SdCard, name).root;
                break;
            case 'F':
                roots[name] = mounts.addCard(TDisk::FixedUsb, name).root;
                break;
            case 'E':
                mounts.addEmptySlot(TDisk::RemovableUsb);
                break;
            case 'R':
                mounts.addRootFileSystem();
                break;
            case 'V':
                mounts.addVirtual(QStringLiteral("/run/user/1000"), QStringLiteral("tmpfs"));
                break;
            }
        }
        QStringList want;
        for (const QString &e : expected)
            want << (e == "*" ? QString() : roots.value(e));
        QCOMPARE(FindAvailableRemovableDrives(), want);
        QVERIFY(GlobalLogMessages().isEmpty());
    }

    void searchFailureIsLoggedAndEmpty()
    {
        TFakeMounts mounts;
        mounts.addCard(TDisk::RemovableUsb);
        const QByteArray saved = qgetenv("TELLMO_MOUNTINFO");
        qputenv("TELLMO_MOUNTINFO", QFile::encodeName(mounts.path()) + "/no-such-table");
        const QStringList found = FindAvailableRemovableDrives();
        qputenv("TELLMO_MOUNTINFO", saved);
        QCOMPARE(found, QStringList());
        const QStringList log = GlobalLogMessages();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.front().startsWith("Failure when getting removable drives: "), qPrintable(log.front()));
        QVERIFY(GlobalLog().Lines().front().contains("EXCEPT"));
    }

    void entries()
    {
        // Roots with a blank and a comma are cards like any other: the
        // all-drives entry carries them as a list, its Path joins them. A
        // card is captioned with its label, or without one with its
        // folder's name.
        TFakeMounts mounts;
        const TFakeMount e = mounts.addCard(TDisk::RemovableUsb, QStringLiteral("A kort, ett"));
        const TFakeMount f = mounts.addCard(TDisk::SdCard, QStringLiteral("B kort två"));
        mounts.setLabel(f, QStringLiteral("SD KORT"));
        TDestinationList list;
        QSignalSpy rebuilt(&list, &TDestinationList::ButtonsChanged);
        list.doCheckForCard();
        QCOMPARE(rebuilt.count(), 1);
        QVERIFY(!list.CaptionVisible());

        const auto entries = list.Entries();
        QCOMPARE(entries.size(), std::size_t(3));
        QCOMPARE(entries[0].Path, e.root);
        QCOMPARE(entries[0].Roots, QStringList{e.root});
        QVERIFY2(entries[0].Caption.startsWith("A kort, ett ("), qPrintable(entries[0].Caption));
        QVERIFY(entries[0].Caption.endsWith(")"));
        QVERIFY(!entries[0].AllDrives);
        QCOMPARE(entries[1].Path, f.root);
        QVERIFY2(entries[1].Caption.startsWith("SD KORT ("), qPrintable(entries[1].Caption));
        QCOMPARE(entries[2].Caption, QStringLiteral("Alla"));
        QVERIFY(entries[2].AllDrives);
        QCOMPARE(entries[2].Roots, (QStringList{e.root, f.root}));
        QCOMPARE(entries[2].Path, e.root + ", " + f.root);
        QCOMPARE(QSet<QString>({entries[0].Name, entries[1].Name, entries[2].Name}).size(), 3);
    }

    // A card found with a book moved aside by a run killed between its two
    // renames gets it back in "$VRDTB" before anything is shown; a half
    // copy stays for the next run to clean.
    void foundCardGetsItsBookBack()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addUnmountedCard(TDisk::RemovableUsb);
        QVERIFY(QDir().mkpath(card.root + "$VRDTB"));
        QVERIFY(WriteAll(card.root + ".tellmo-staging/run-1/old/Boken - CA1/ncc.html", "earlier"));
        QVERIFY(WriteAll(card.root + ".tellmo-staging/run-1/new/Boken - CA1/ncc.html", "half"));
        TDestinationList list;
        list.doCheckForCard();
        QCOMPARE(ReadAll(card.root + "$VRDTB/Boken - CA1/ncc.html"), QByteArray("<missing>"));
        mounts.mountCard(card);
        list.doCheckForCard();
        QCOMPARE(ReadAll(card.root + "$VRDTB/Boken - CA1/ncc.html"), QByteArray("earlier"));
        QCOMPARE(ReadAll(card.root + ".tellmo-staging/run-1/new/Boken - CA1/ncc.html"), QByteArray("half"));
    }

    void cardCaption_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::newRow("mount folder") << "/media/u/KORT/"
                                      << "KORT"
                                      << "KORT (7,4 Gb)";
        QTest::newRow("mount folder like a letter") << "/media/E:/"
                                                    << "E:"
                                                    << "E: (7,4 Gb)";
        QTest::newRow("drive letter") << "E:\\"
                                      << "KORT"
                                      << "E:\\ KORT (7,4 Gb)";
        QTest::newRow("forward slash") << "f:/"
                                       << "Mina böcker"
                                       << "f:\\ Mina böcker (7,4 Gb)";
        QTest::newRow("label is the letter") << "E:\\"
                                             << "e:"
                                             << "E:\\ (7,4 Gb)";
        QTest::newRow("no label") << "E:\\"
                                  << ""
                                  << "E:\\ (7,4 Gb)";
        QTest::newRow("folder on a drive") << "E:\\Kort\\"
                                           << "Kort"
                                           << "Kort (7,4 Gb)";
    }

    void cardCaption()
    {
        QFETCH(QString, root);
        QFETCH(QString, label);
        QFETCH(QString, caption);
        // The size goes in as finished text, so the result depends on no real disk.
        QCOMPARE(CardCaption(root, label, QStringLiteral("7,4 Gb")), caption);
    }

    void caption()
    {
        TDestinationList list;
        // A search that finds nothing stands in for the real one, so the mounted drives play no
        // part.
        list.setSearch([] { return QStringList{}; });
        list.doCheckForCard();
        QVERIFY(list.CaptionVisible());
        QVERIFY(list.Entries().empty());
        list.setDestinationDrives({QStringLiteral("/media/KORT/")});
        QVERIFY(!list.CaptionVisible());
        list.setDestinationDrives({});
        QVERIFY(list.CaptionVisible());
        QVERIFY(list.Entries().empty());
    }

    void changeDetection_data()
    {
        // "A" is a card's root, "a" the same root in lower case, "B" another
        // root, "" the all-drives entry.
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("same list") << QStringList{"A", "B", ""} << false;
        QTest::newRow("other order") << QStringList{"B", "A", ""} << true;
        QTest::newRow("case differs") << QStringList{"a", "B", ""} << true;
        QTest::newRow("one card less") << QStringList{"A"} << true;
        QTest::newRow("empty") << QStringList{} << true;
    }
    void changeDetection()
    {
        QFETCH(QStringList, second);
        QFETCH(bool, rebuilt);
        TFakeMounts mounts;
        const TFakeMount a = mounts.addCard(TDisk::RemovableUsb, "A");
        const auto roots = [&](const QStringList &ATokens) {
            QStringList out;
            for (const QString &t : ATokens)
                out << (t == "A" ? a.root : t == "a" ? a.root.chopped(2) + "a/" : t == "B" ? "/m/B/" : QString());
            return out;
        };
        TDestinationList list;
        list.setDestinationDrives(roots({"A", "B", ""}));
        list.MarkNeedToEjectCard(a.root + "$VRDTB/Boken - X");
        QVERIFY(list.doHasNeedToEjectCard());

        QSignalSpy spy(&list, &TDestinationList::ButtonsChanged);
        QCOMPARE(list.setDestinationDrives(roots(second)), rebuilt);
        QCOMPARE(spy.count(), rebuilt ? 1 : 0);
        QCOMPARE(list.DestinationDrives(), roots(second));
        // A rebuild starts every entry afresh; an unchanged set keeps them.
        QCOMPARE(list.doHasNeedToEjectCard(), !rebuilt);
    }

    void needToEjectMarksTheCardsEntries()
    {
        TFakeMounts mounts;
        const TFakeMount a = mounts.addCard(TDisk::RemovableUsb, "A");
        const TFakeMount b = mounts.addCard(TDisk::RemovableUsb, "B");
        TDestinationList list;
        list.doCheckForCard();
        QVERIFY(!list.doHasNeedToEjectCard());
        list.MarkNeedToEjectCard(b.root + "$VRDTB/01 - Boken - X");
        const auto entries = list.Entries();
        QCOMPARE(entries.size(), std::size_t(3));
        QVERIFY(!entries[0].NeedToEjectCard);
        QVERIFY(entries[1].NeedToEjectCard);
        QVERIFY(entries[2].NeedToEjectCard); // "Alla" stands for B too
        QVERIFY(list.doHasNeedToEjectCard());
        Q_UNUSED(a);
    }

    void dragHoldsTheRebuild()
    {
        TFakeMounts mounts;
        const TFakeMount a = mounts.addCard(TDisk::RemovableUsb, "A");
        TDestinationList list;
        bool dragging = false;
        list.setDragInProgress([&] { return dragging; });
        list.doCheckForCard();
        QCOMPARE(list.Entries().size(), std::size_t(1));

        // A card inserted during a drag: the list is stored, the panel kept.
        const TFakeMount b = mounts.addCard(TDisk::RemovableUsb, "B");
        dragging = true;
        GlobalLog().ClearLines();
        QVERIFY(list.setDestinationDrives(FindAvailableRemovableDrives()));
        QCOMPARE(list.DestinationDrives(), (QStringList{a.root, b.root, QString()}));
        QCOMPARE(list.Entries().size(), std::size_t(1));
        QVERIFY(GlobalLogMessages().contains("Mouse is down, skipping out )"));

        // The same set after the drag: no change, still the old panel.
        dragging = false;
        QVERIFY(!list.setDestinationDrives(FindAvailableRemovableDrives()));
        QCOMPARE(list.Entries().size(), std::size_t(1));
        // The next change rebuilds.
        mounts.removeMount(a);
        list.doCheckForCard();
        QCOMPARE(list.Entries().size(), std::size_t(1));
        QCOMPARE(list.Entries().front().Path, b.root);
    }
};

QTEST_GUILESS_MAIN(TestDestinationList)
#include "tst_DestinationList.moc"
