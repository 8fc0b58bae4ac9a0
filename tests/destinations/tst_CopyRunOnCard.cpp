// A copy run on one card, on every system: the books taken, their order and
// folder names; the run's phases started by its host, later or on a worker
// thread; erasing first; copying here, which keeps the book files and the
// card; the progress accounting; a cancelled run, a refused book, a spoilt
// entry and a run with no destination change nothing on the card and take
// no book file; the same book copied twice replaces its earlier copy in the
// same folder.
#include "CopyWorld.h"

#include "CardLayout.h"
#include "DestinationErrors.h"
#include "LoggedTestCase.h"
#include "TestCard.h"

#include <QTest>

#include <thread>

namespace {

using World = TCopyWorldOf<TTestCard>;

const QString kDone = QStringLiteral("Tellmo Vuzoruzize|Alla böcker har kopierats");

} // namespace

class TestCopyRunOnCard : public TLoggedTestCase
{
    Q_OBJECT
private slots:
    void orderAndNames_data()
    {
        QTest::addColumn<bool>("customSorting");
        QTest::addColumn<QStringList>("folders"); // in the order unpacked
        QTest::newRow("custom sorting") << true << QStringList{"01 - B - CAB", "02 - A - CAA", "03 - C - CAC"};
        QTest::newRow("no sorting") << false << QStringList{"B - CAB", "A - CAA", "C - CAC"};
    }
    void orderAndNames()
    {
        QFETCH(bool, customSorting);
        QFETCH(QStringList, folders);
        World w;
        const QString card = w.mounts.root();
        w.settings.FUseCustomSorting = customSorting;
        w.addBook("A.zip", "CAA");
        w.addBook("B.zip", "CAB");
        w.addBook("C.zip", "CAC");
        w.scan();
        w.setOrder("CAA", 5);
        w.setOrder("CAB", 2);
        w.setOrder("CAC", 9);

        QVERIFY(w.run.doExtractBooks({card}, true));

        QCOMPARE(w.questions.asked, QStringList{"Vill du tömma minneskortet innan kopieringen startar?"});
        QCOMPARE(w.questions.buttons, QList<TQuestionButtons>{TQuestionButtons::YesNoCancel});
        QStringList sorted = folders;
        sorted.sort();
        QCOMPARE(World::BookFolders(card), sorted);
        // Each book whole, unpacked in list order.
        QStringList firstFiles;
        for (const QString &file : w.progress.files) {
            const QString folder = QFileInfo(file).dir().dirName();
            if (firstFiles.isEmpty() || firstFiles.back() != folder)
                firstFiles << folder;
        }
        QCOMPARE(firstFiles, folders);
        QCOMPARE(CardTree(card + "$VRDTB/" + folders[0]),
                 (QStringList{"dtb_0001.mp3", "dtb_0001.smil", "master.smil", "ncc.html"}));
        const QStringList log = GlobalLogMessages();
        QVERIFY(log.contains("Expanding zip B.zip to " + card + "$VRDTB/" + folders[0]));
        // The book files are gone, and so are their rows.
        QCOMPARE(CardTree(w.downloads.path()), QStringList());
        QCOMPARE(w.table.RecordCount(), 0);
        QCOMPARE(w.notes.shown, QStringList{kDone});
        QVERIFY(w.table.IsSortedByOrder());
        QCOMPARE(w.progress.events.first(), QStringLiteral("show"));
        QCOMPARE(w.progress.events.at(1), QStringLiteral("step:Tömmer minneskort"));
        QCOMPARE(w.progress.events.last(), QStringLiteral("hide"));
        QVERIFY(w.progress.events.contains("step:B.zip"));
        // Each book is told done once it is whole on the card, in list order.
        QStringList books;
        for (const QString &event : std::as_const(w.progress.events)) {
            if (event.startsWith("step:") || event.startsWith("done:"))
                books << event;
        }
        // Each is read back from the card before it counts as done.
        const auto checking = [](const QString &ABook) { return "step:" + TCopyRun::CheckingStep().arg(ABook); };
        QCOMPARE(books.mid(1),
                 (QStringList{"step:B.zip", checking("B.zip"), "done:1/3", "step:A.zip", checking("A.zip"), "done:2/3",
                              "step:C.zip", checking("C.zip"), "done:3/3"}));
    }

    void takenBooks_data()
    {
        // Marks: "A+B-" marks A, unmarks B. focus: the book last pressed.
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("one of two marked") << "A+B-"
                                           << "" << QStringList{"A - CAA"};
        QTest::newRow("marks win over the focus") << "A+B-"
                                                  << "CAB" << QStringList{"A - CAA"};
        QTest::newRow("no marks, the focused book") << "A-B-"
                                                    << "cab" << QStringList{"B - CAB"};
        QTest::newRow("no marks, no focus") << "A-B-"
                                            << "" << QStringList{};
    }
    void takenBooks()
    {
        QFETCH(QString, marks);
        QFETCH(QString, focus);
        QFETCH(QStringList, copied);
        World w;
        const QString card = w.mounts.root();
        w.addBook("A.zip", "CAA", 2, 4000);
        w.addBook("B.zip", "CAB", 3, 7000);
        w.scan();
        w.setSelected("CAA", marks.contains("A+"));
        w.setSelected("CAB", marks.contains("B+"));
        w.grid.focusedId = focus;
        const qint64 sizes = w.table.FindById("CAA")->contentSize + w.table.FindById("CAB")->contentSize;

        QVERIFY(w.run.doExtractBooks({card}, true));

        QCOMPARE(World::BookFolders(card), copied);
        // Books not taken are neither unpacked nor deleted, but count in the maximum.
        QStringList kept;
        for (const QString &name : {QStringLiteral("A.zip"), QStringLiteral("B.zip")}) {
            if (!copied.contains(name.left(1) + " - CA" + name.left(1)))
                kept << name;
        }
        QCOMPARE(CardTree(w.downloads.path()), kept);
        QCOMPARE(w.table.RecordCount(), int(kept.size()));
        QCOMPARE(w.progress.maximum, sizes);
        QCOMPARE(w.run.Maximum(), sizes);
        // The notification comes also when no book was taken.
        QCOMPARE(w.notes.shown, QStringList{kDone});
    }

    void cancelChangesNothing()
    {
        World w;
        const QString card = w.mounts.root();
        WriteAll(card + "$VRDTB/01 - Gammal - X/ncc.html", "old");
        w.addBook("A.zip", "CAA");
        w.scan();
        const QStringList before = CardTree(card);
        w.questions.answer = TQuestionAnswer::Cancel;
        QVERIFY(!w.run.doExtractBooks({card}, true));
        QCOMPARE(CardTree(card), before);
        QCOMPARE(CardTree(w.downloads.path()), QStringList{"A.zip"});
        QVERIFY(w.progress.events.isEmpty());
        QVERIFY(w.notes.shown.isEmpty());
    }

    void sameBookTwiceLandsInTheSameFolder()
    {
        World w;
        const QString card = w.mounts.root();
        w.addBook("A.zip", "CAA");
        w.scan();
        QVERIFY(w.run.doExtractBooks({card}, false));
        const QString ncc = card + "$VRDTB/A - CAA/ncc.html";
        const QByteArray original = ReadAll(ncc);
        WriteAll(ncc, "changed on the card");
        QVERIFY(w.run.doExtractBooks({card}, false));
        QCOMPARE(World::BookFolders(card), QStringList{"A - CAA"});
        QCOMPARE(ReadAll(ncc), original);
    }

    void unsafeBookStopsTheRunBeforeAnythingChanges()
    {
        World w;
        const QString card = w.mounts.root();
        WriteAll(card + "$VRDTB/01 - Gammal - X/ncc.html", "old");
        w.settings.FUseCustomSorting = true;
        w.addBook("A.zip", "CAA");
        testsupport::TBookSpec spec;
        spec.identifier = "CAB";
        spec.extraEntries = {{"../../evil.txt", "evil"}};
        testsupport::WriteBook(w.download("B.zip"), spec);
        w.scan();
        w.questions.answer = TQuestionAnswer::Yes;
        const QStringList before = CardTree(card);
        try {
            w.run.doExtractBooks({card}, true);
            QFAIL("an unsafe book was taken");
        } catch (const ECopyError &e) {
            QVERIFY2(e.Message().contains("B.zip") && e.Message().contains("../../evil.txt"), qPrintable(e.Message()));
        }
        QCOMPARE(CardTree(card), before);
        QCOMPARE(CardTree(w.downloads.path()), (QStringList{"A.zip", "B.zip"}));
        QVERIFY(w.notes.shown.isEmpty());
    }

    void crcMismatchStopsTheRun()
    {
        World w;
        const QString card = w.mounts.root();
        w.settings.FUseCustomSorting = true;
        w.addBook("A.zip", "CAA");
        testsupport::TBookSpec spec;
        spec.identifier = "CAB";
        const QByteArray marker = "SPOILT-AUDIO-ENTRY";
        spec.extraEntries = {{"z.mp3", marker + QByteArray(50000, 'z'), -1, false, false}};
        testsupport::WriteBook(w.download("B.zip"), spec);
        SpoilStoredEntry(w.download("B.zip"), marker);
        w.addBook("C.zip", "CAC");
        w.scan();
        try {
            w.run.doExtractBooks({card}, true);
            QFAIL("a spoilt entry was accepted");
        } catch (const ECopyError &e) {
            QVERIFY2(e.Message().contains("z.mp3") && e.Message().contains("CRC"), qPrintable(e.Message()));
        }
        // The book before stays whole; the failed one leaves no folder; no
        // book file goes, no notification comes, the panel is hidden.
        QCOMPARE(World::BookFolders(card), QStringList{"01 - A - CAA"});
        QCOMPARE(CardTree(card + "$VRDTB/01 - A - CAA").size(), 4);
        QCOMPARE(CardTree(w.downloads.path()), (QStringList{"A.zip", "B.zip", "C.zip"}));
        QVERIFY(w.notes.shown.isEmpty());
        QCOMPARE(w.progress.events.last(), QStringLiteral("hide"));
    }

    // The run starts its own phases through its host. A host that runs
    // them later, as the window does on its worker thread, gets them after
    // doExtractBooks has returned, with the plan still whole; while the
    // host says a run is under way, no other run starts or asks anything.
    void hostStartsThePhases()
    {
        World w;
        const QString card = w.mounts.root();
        w.addBook("A.zip", "CAA");
        w.addBook("B.zip", "CAB");
        w.scan();
        w.setSelected("CAA", true);
        w.setSelected("CAB", false);
        w.grid.deferPhases = true;

        QVERIFY(w.run.doExtractBooks({card}, true));
        QCOMPARE(w.questions.asked.size(), 1);
        QCOMPARE(w.grid.plannedBooks, 1);
        QCOMPARE(w.grid.phases.size(), size_t(2));
        QCOMPARE(World::BookFolders(card), QStringList{});
        QVERIFY(QFileInfo::exists(w.download("A.zip")));

        w.grid.running = true;
        QVERIFY(!w.run.doExtractBooks({card}, true));
        QCOMPARE(w.questions.asked.size(), 1);

        w.grid.running = false;
        for (const auto &phase : std::exchange(w.grid.phases, {}))
            phase();
        QCOMPARE(World::BookFolders(card), QStringList{"A - CAA"});
        QVERIFY(!QFileInfo::exists(w.download("A.zip")));
        QVERIFY(QFileInfo::exists(w.download("B.zip")));
        QVERIFY(!w.table.FindById("CAA"));
        QVERIFY(w.table.FindById("CAB"));
    }

    void upperCaseZipKeepsItsSuffix()
    {
        World w;
        const QString card = w.mounts.root();
        w.addBook("Boken.ZIP", "CA12345");
        w.scan();
        QVERIFY(w.run.doExtractBooks({card}, false));
        QCOMPARE(World::BookFolders(card), QStringList{"Boken.ZIP - CA12345"});
    }

    void copyHereKeepsTheBookFilesAndTheCard()
    {
        World w;
        const QString card = w.mounts.root();
        w.settings.FAutoEject = true;
        w.addBook("A.zip", "CAA");
        w.scan();
        QVERIFY(w.run.doExtractBooks({card}, false));
        QCOMPARE(World::BookFolders(card), QStringList{"A - CAA"});
        QCOMPARE(CardTree(w.downloads.path()), QStringList{"A.zip"});
        QCOMPARE(w.table.RecordCount(), 1);
        // No eject was tried: a try would have logged and notified a failure
        // (there is no disk service for the card).
        QCOMPARE(w.notes.shown, QStringList{kDone});
        QVERIFY(!GlobalLogMessages().join('\n').contains("Failed to eject"));
    }

    void executeOnAWorkerThread()
    {
        // The window's way: Prepare and Finish on the main thread, Execute
        // on a thread of its own while the main thread goes on.
        World w;
        const QString card = w.mounts.root();
        w.addBook("A.zip", "CAA", 2, 50000);
        w.addBook("B.zip", "CAB");
        w.scan();
        w.destinations.doCheckForCard();
        const std::optional<TCopyPlan> plan = w.run.Prepare({card}, true);
        QVERIFY(plan);
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                w.run.Execute(*plan);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker.join();
        QVERIFY(!failure);
        w.run.Finish(*plan);
        QCOMPARE(World::BookFolders(card), (QStringList{"A - CAA", "B - CAB"}));
        QCOMPARE(w.table.RecordCount(), 0);
        QCOMPARE(w.notes.shown, QStringList{kDone});
        QVERIFY(w.destinations.doHasNeedToEjectCard());
    }

    void eraseFirst()
    {
        World w;
        const QString card = w.mounts.root();
        WriteAll(card + "$VRDTB/01 - Gammal - X/ncc.html", "old");
        WriteAll(card + "$VRDTB/info.txt", "info");
        WriteAll(card + "Music/a.mp3", "music");
        w.addBook("A.zip", "CAA");
        w.scan();
        w.questions.answer = TQuestionAnswer::Yes;
        bool oldGoneBeforeFirstBook = false;
        w.progress.onStep = [&](const QString &AStep) {
            if (AStep == "A.zip")
                oldGoneBeforeFirstBook = !QFileInfo::exists(card + "$VRDTB/01 - Gammal - X");
        };
        QVERIFY(w.run.doExtractBooks({card}, true));
        QVERIFY(oldGoneBeforeFirstBook);
        QCOMPARE(World::BookFolders(card), QStringList{"A - CAA"});
        QCOMPARE(ReadAll(card + "$VRDTB/info.txt"), QByteArray("info"));
        QCOMPARE(ReadAll(card + "Music/a.mp3"), QByteArray("music"));
        for (const QString &folder : NEEDED_FOLDERS)
            QVERIFY2(QFileInfo(card + folder).isDir(), qPrintable(folder));
    }

    void progressCountsFinishedFiles()
    {
        World w;
        const QString card = w.mounts.root();
        w.settings.FUseCustomSorting = true;
        w.addBook("A.zip", "CAA", 2, 10000);
        w.addBook("B.zip", "CAB", 1, 30000);
        w.scan();
        QVERIFY(w.run.doExtractBooks({card}, false));

        // The panel names each file as it is written; the bar counts only
        // files whose data is on the card: at a file's start never more
        // than the files before it, and every byte once the run is done.
        QCOMPARE(w.progress.files.size(), 6 + 4);
        std::int64_t before = 0;
        for (int i = 0; i < w.progress.files.size(); ++i) {
            QVERIFY(w.progress.positionAtFileStart.at(i) <= before);
            before += QFileInfo(w.progress.files.at(i)).size();
        }
        QCOMPARE(w.run.LastExtractedFile(), w.progress.files.back());
        QCOMPARE(w.run.Position(), before);
        QCOMPARE(w.progress.position, before);
        QVERIFY(w.progress.pumped >= w.progress.files.size());
    }

    void noDestinationWithBooksIsRefused()
    {
        World w;
        w.addBook("A.zip", "CAA");
        w.scan();
        QVERIFY_THROWS_EXCEPTION(EDestinationRefused, w.run.doExtractBooks({QString(), " "}, true));
        QCOMPARE(CardTree(w.downloads.path()), QStringList{"A.zip"});
    }
};

QTEST_GUILESS_MAIN(TestCopyRunOnCard)
#include "tst_CopyRunOnCard.moc"
