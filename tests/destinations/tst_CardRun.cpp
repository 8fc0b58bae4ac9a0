// One run per card, and the card stays the card: a second run on a card
// (in this process, or the command line beside a window) is refused naming
// the card; the clean-up keeps the staging a live run holds and puts back a
// copy a killed run left aside; on real exFAT cards (exfat-fuse on a loop
// device) two command-line runs at once never delete a book file whose book
// is not whole, a card unmounted between books stops the run with nothing
// written into the bare mount folder, a run killed mid-book leaves nothing
// that keeps the next run from fitting, and a card just big enough by the
// room check takes a book of 2,000 small files.
#include "DestinationsFixture.h"

#include "BookContents.h"
#include "CardFiles.h"
#include "CardRoom.h"
#include "CardRun.h"
#include "DestinationErrors.h"
#include "ExfatCard.h"
#include "FatImage.h"
#include "LoggedTestCase.h"
#include "LyingCard.h"
#include "OtherUser.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTest>

#include <zip.h>

using TDisk = TFakeMounts::TDisk;

namespace {

const QString kCli = QStringLiteral(TELLMO_BINARY_DIR "/cli/tellmo-cli");

// A copy world whose card is a new exFAT card of ASizeMiB MiB.
struct TExfatWorld
{
    QTemporaryDir dir;
    TExfatCard exfat;
    TCopyWorld w;
    TFakeMount card;
    explicit TExfatWorld(int ASizeMiB)
        : exfat(dir.path(), ASizeMiB)
    {
        if (exfat.isValid())
            card = w.mounts.addCardAt(TDisk::RemovableUsb, exfat.mountPoint(), "fuseblk");
    }
};

// What the room check counts for a run of the book AZip into the book
// folder AFolderName on an exFAT card with ACluster-byte clusters.
std::int64_t roomOnExfat(const QString &AZip, const QString &AFolderName, std::int64_t ACluster)
{
    return RunRoom("fuseblk", ACluster) + BookRoom(AFolderName, ReadBookContents(AZip).entries, "fuseblk", ACluster);
}

// Every file of the archive lies in AFolder with its size, ncc.html among them.
void verifyWhole(const QString &AZip, const QString &AFolder)
{
    const TBookContents contents = ReadBookContents(AZip);
    int files = 0;
    for (const TBookEntry &entry : contents.entries) {
        if (entry.directory)
            continue;
        ++files;
        const QFileInfo info(AFolder + "/" + entry.relativePath);
        QVERIFY2(info.isFile(), qPrintable(entry.relativePath + " is missing in " + AFolder));
        QCOMPARE(info.size(), entry.size);
    }
    QVERIFY(QFileInfo(AFolder + "/ncc.html").isFile());
    QVERIFY(files > 0);
}

// Fills the card at ARoot with one file so that AFree bytes, rounded up to
// whole clusters of ACluster bytes, stay free.
void fillTo(const QString &ARoot, std::int64_t AFree, std::int64_t ACluster)
{
    AFree = (AFree + ACluster - 1) / ACluster * ACluster;
    const std::int64_t available = platform::GetDriveSpace(ARoot.toStdString()).available;
    QVERIFY(available >= AFree);
    QFile filler(ARoot + "filler.bin");
    QVERIFY(filler.open(QIODevice::WriteOnly));
    QVERIFY(filler.resize(available - AFree));
    const QByteArray block(1 << 20, 'x');
    for (std::int64_t at = 0; at < available - AFree; at += block.size()) {
        filler.seek(at);
        filler.write(block.left(int(std::min<std::int64_t>(block.size(), available - AFree - at))));
    }
    filler.close();
    QCOMPARE(platform::GetDriveSpace(ARoot.toStdString()).available, AFree);
}

} // namespace

class TestCardRun : public TLoggedTestCase
{
    Q_OBJECT

private slots:
    void secondRunIsRefusedNamingTheCard()
    {
        TCopyWorld w;
        const TFakeMount card = w.mounts.addCard(TDisk::RemovableUsb);
        const QString book = w.addBook("Boken.zip", "CA1");
        w.scan();
        {
            const TCardRun held(card.root);
            QVERIFY_THROWS_EXCEPTION(EDestinationRefused, TCardRun{card.root});
            try {
                w.run.doExtractBooks({card.root}, true);
                QFAIL("the run went on");
            } catch (const EDestinationRefused &e) {
                QCOMPARE(e.Message(), TCardRun::BusyMessage().arg(card.root));
            }
            QVERIFY(QFile::exists(book));
        }
        // The window's run holds the card from its checks on: the command
        // line beside it is refused, naming the card.
        const std::optional<TCopyPlan> plan = w.run.Prepare({card.root}, true);
        QVERIFY(plan);
        QProcess cli;
        cli.start(kCli, {"copy", "--folder", w.downloads.path(), "--to", card.root});
        QVERIFY(cli.waitForFinished(60000));
        QVERIFY(cli.exitCode() != 0);
        QVERIFY2(QString::fromUtf8(cli.readAllStandardError()).contains(TCardRun::BusyMessage().arg(card.root)),
                 "the card is not named");
        QVERIFY(QFile::exists(book));
        w.run.Execute(*plan);
        w.run.Finish(*plan);
        QVERIFY(!QFile::exists(book));
        QVERIFY(!QFileInfo::exists(card.root + ".tellmo-staging"));

        // Once the first run is over, the next one runs.
        w.addBook("Boken.zip", "CA1");
        w.scan();
        QVERIFY(w.run.doExtractBooks({card.root}, true));
        QVERIFY(!QFileInfo::exists(card.root + ".tellmo-staging"));
    }

    // Another user of the computer finds the card taken too: the machine
    // lock is a file every user may open and lock.
    void machineLockHoldsForAnotherUser()
    {
        TCopyWorld w;
        const TFakeMount card = w.mounts.addCard(TDisk::RemovableUsb);
        const platform::CardFolder root = platform::CardFolder::OpenRoot(card.root.toStdString());
        const QString folder = QFileInfo("/run/lock").isWritable() ? "/run/lock" : "/tmp";
        const QString lockFile = folder + "/tellmo-card-" + QString::fromStdString(root.Identity()) + ".lock";
        const QString tryLock =
            QString("import fcntl,sys\nf=open('%1')\ntry:\n fcntl.flock(f,fcntl.LOCK_EX|fcntl.LOCK_NB)\n"
                    "except BlockingIOError:\n sys.exit(3)\n")
                .arg(lockFile);
        const auto otherUserLocks = [&](int AExpected) {
            QString whyNot;
            const std::unique_ptr<QProcess> other = testsupport::StartAsOtherUser("/usr/bin/python3", {"-c", tryLock},
                                                                                  whyNot);
            if (!other)
                QSKIP(qPrintable(whyNot));
            QVERIFY(other->waitForFinished(30000));
            QVERIFY2(other->exitCode() == AExpected, other->readAllStandardError().constData());
        };
        {
            const TCardRun held(card.root);
            otherUserLocks(3);
        }
        otherUserLocks(0);
    }

    // The clean-up removes what killed runs left and keeps what a live run
    // holds; a copy moved aside goes back, also when a window finds the card.
    void cleanUpKeepsLiveStaging()
    {
        TCopyWorld w;
        const TFakeMount card = w.mounts.addCard(TDisk::RemovableUsb);
        WriteAll(card.root + ".tellmo-staging/run-dead/new/A - 1/ncc.html", "half");
        WriteAll(card.root + ".tellmo-staging/run-dead/lock", "");
        WriteAll(card.root + ".tellmo-staging/run-live/new/B - 2/ncc.html", "being written");
        const platform::CardFolder root = platform::CardFolder::OpenRoot(card.root.toStdString());
        const platform::CardFolder live = root.Folder(".tellmo-staging", false).Folder("run-live", false);
        std::optional<platform::FileLock> liveLock = live.TryLock("lock");
        QVERIFY(liveLock);
        {
            const TCardRun taken(card.root);
            QVERIFY(!QFileInfo::exists(card.root + ".tellmo-staging/run-dead"));
            QCOMPARE(ReadAll(card.root + ".tellmo-staging/run-live/new/B - 2/ncc.html"), QByteArray("being written"));
        }
        liveLock.reset();

        QVERIFY(QDir().mkpath(card.root + "$VRDTB"));
        WriteAll(card.root + ".tellmo-staging/run-killed/old/C - 3/ncc.html", "the earlier copy");
        QVERIFY(TCardRun::RestoreMovedAside(card.root));
        QCOMPARE(ReadAll(card.root + "$VRDTB/C - 3/ncc.html"), QByteArray("the earlier copy"));
    }

    void twoRunsAtOnce()
    {
        EXFAT_SKIP_IF_UNAVAILABLE();
        TExfatWorld world(32);
        QVERIFY2(world.exfat.isValid(), qPrintable(world.exfat.errorString()));
        auto &[dir, exfat, w, card] = world;
        testsupport::TBookSpec spec;
        spec.identifier = "CA77";
        spec.audioFiles = 12;
        spec.audioSize = 60000;
        const QString bookFolder = card.root + "$VRDTB/Boken - CA77";
        const QString reference = dir.filePath("reference.zip");
        testsupport::WriteBook(reference, spec);
        for (int attempt = 0; attempt < 10; ++attempt) {
            QTemporaryDir first;
            QTemporaryDir second;
            testsupport::WriteBook(first.filePath("Boken.zip"), spec);
            testsupport::WriteBook(second.filePath("Boken.zip"), spec);
            QProcess a;
            QProcess b;
            a.start(kCli, {"copy", "--folder", first.path(), "--to", card.root});
            b.start(kCli, {"copy", "--folder", second.path(), "--to", card.root});
            QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
            int succeeded = 0;
            for (QProcess *process : {&a, &b}) {
                const QString zip = (process == &a ? first : second).filePath("Boken.zip");
                const QString errors = QString::fromUtf8(process->readAllStandardError());
                if (process->exitCode() == 0) {
                    ++succeeded;
                    QVERIFY(!QFile::exists(zip));
                } else {
                    QVERIFY2(errors.contains(TCardRun::BusyMessage().arg(card.root)), qPrintable(errors));
                    QVERIFY(QFile::exists(zip));
                }
            }
            QVERIFY(succeeded >= 1);
            verifyWhole(reference, bookFolder);
            QVERIFY(!QFileInfo::exists(card.root + ".tellmo-staging"));
        }
    }

    void unmountedBetweenBooks_data()
    {
        QTest::addColumn<bool>("tableChanged");
        QTest::newRow("the table still lists the card") << false;
        QTest::newRow("the card left the table") << true;
    }
    void unmountedBetweenBooks()
    {
        EXFAT_SKIP_IF_UNAVAILABLE();
        QFETCH(bool, tableChanged);
        TExfatWorld world(32);
        QVERIFY2(world.exfat.isValid(), qPrintable(world.exfat.errorString()));
        auto &[dir, exfat, w, card] = world;
        const QString first = w.addBook("A.zip", "CA1");
        const QString second = w.addBook("B.zip", "CA2");
        w.scan();
        w.progress.onStep = [&](const QString &AStep) {
            if (AStep != "B.zip")
                return;
            QVERIFY(exfat.unmount(true));
            if (tableChanged)
                w.mounts.removeMount(card);
        };
        try {
            w.run.doExtractBooks({card.root}, true);
            QFAIL("the run went on");
        } catch (const ECopyError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), TCardRun::CardChangedMessage().arg(card.root));
        }
        QVERIFY(QFile::exists(first));
        QVERIFY(QFile::exists(second));
        // Nothing was written into the bare mount folder.
        QCOMPARE(CardTree(exfat.mountPoint()), QStringList());
    }

    void killedMidBookThenTheNextRunFits()
    {
        EXFAT_SKIP_IF_UNAVAILABLE();
        TExfatWorld world(48);
        QVERIFY2(world.exfat.isValid(), qPrintable(world.exfat.errorString()));
        auto &[dir, exfat, w, card] = world;
        const QString book = w.addBook("Boken.zip", "CA9", 40, 300000);
        w.scan();
        const QString reference = dir.filePath("reference.zip");
        QVERIFY(QFile::copy(book, reference));
        const std::int64_t cluster = 32768;
        const std::int64_t needed = roomOnExfat(book, "Boken - CA9", cluster);
        fillTo(card.root, needed + 2 * 1024 * 1024, cluster);

        QProcess cli;
        cli.start(kCli, {"copy", "--folder", w.downloads.path(), "--to", card.root});
        QVERIFY(cli.waitForStarted());
        // Killed once the half-written copy takes more than the room
        // left beside the new one.
        QTRY_VERIFY_WITH_TIMEOUT(platform::GetDriveSpace(card.root.toStdString()).available < needed - 1024 * 1024
                                     || cli.state() == QProcess::NotRunning,
                                 30000);
        QVERIFY2(cli.state() == QProcess::Running, cli.readAllStandardError().constData());
        cli.kill();
        QVERIFY(cli.waitForFinished());
        QVERIFY(QFile::exists(book));
        // The card is pulled and put back.
        QVERIFY(exfat.unmount());
        QVERIFY(exfat.mount());

        QVERIFY(w.run.doExtractBooks({card.root}, true));
        verifyWhole(reference, card.root + "$VRDTB/Boken - CA9");
        QVERIFY(!QFile::exists(book));
        QVERIFY(!QFileInfo::exists(card.root + ".tellmo-staging"));
    }

    // A card without room for both copies of a book: the user hears that
    // the earlier copy goes first, and a No changes nothing.
    void replacingOnAFullCardAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void replacingOnAFullCardAsksFirst()
    {
        EXFAT_SKIP_IF_UNAVAILABLE();
        QFETCH(bool, yes);
        TExfatWorld world(32);
        QVERIFY2(world.exfat.isValid(), qPrintable(world.exfat.errorString()));
        auto &[dir, exfat, w, card] = world;
        const QString book = w.addBook("Boken.zip", "CA5", 8, 1000000);
        const QString reference = dir.filePath("reference.zip");
        QVERIFY(QFile::copy(book, reference));
        w.scan();
        QVERIFY(w.run.doExtractBooks({card.root}, false));
        const QString copy = card.root + "$VRDTB/Boken - CA5";
        verifyWhole(reference, copy);
        fillTo(card.root, 4 * 1024 * 1024, 32768);

        const QString question = TCopyRun::ReplaceFirstQuestion().arg(card.root, "Boken.zip");
        w.questions.answers.insert(question, yes ? TQuestionAnswer::Yes : TQuestionAnswer::No);
        QCOMPARE(w.run.doExtractBooks({card.root}, true), yes);
        QVERIFY(w.questions.asked.contains(question));
        verifyWhole(reference, copy);
        QCOMPARE(QFile::exists(book), !yes);
    }

    // FAT32 through fusefat: the lock holds there too, and a run says in the
    // log and the progress that the room could not be checked when fusefat
    // reports no size (Debian 12's; Debian 13's reports it).
    void fusefatCard()
    {
        FATIMAGE_SKIP_IF_UNAVAILABLE();
        TCopyWorld w;
        TFatImage image(w.mounts.path());
        QVERIFY2(image.isValid(), qPrintable(image.errorString()));
        QVERIFY2(image.mount(w.mounts.path() + "/KORT"), qPrintable(image.errorString()));
        const TFakeMount card = w.mounts.addCardAt(TDisk::RemovableUsb, image.mountPoint(), "fuse.fusefat");
        {
            const TCardRun held(card.root);
            QVERIFY_THROWS_EXCEPTION(EDestinationRefused, TCardRun{card.root});
        }
        const bool keepsMovedFolders = image.keepsMovedFolders();
        const bool noSize = QStorageInfo(image.mountPoint()).bytesTotal() <= 0;
        w.addBook("Boken.zip", "CA3");
        w.scan();
        // A fusefat that empties the folders it renames loses the book, and
        // the read-back says so.
        QString error;
        try {
            QVERIFY(w.run.doExtractBooks({card.root}, false));
        } catch (const ECopyError &e) {
            error = e.Message();
        }
        QCOMPARE(error.isEmpty(), keepsMovedFolders);
        const QString message = TCardRun::NoSizeMessage().arg(card.root);
        QCOMPARE(w.progress.events.contains("notice:" + message), noSize);
        QCOMPARE(GlobalLog().Lines().filter(message).isEmpty(), !noSize);
        QVERIFY(QFile::exists(w.download("Boken.zip")));
        QVERIFY2(image.unmount(), qPrintable(image.errorString()));
        QVERIFY(image.list().filter(".tellmo-staging").isEmpty());
    }

    // A card whose file system reports no size (a FUSE file system without
    // statfs, as Debian 12's fusefat) on every release: a run says in the
    // log and the progress that the room could not be checked.
    void cardWithoutSize()
    {
        LYINGCARD_SKIP_IF_UNAVAILABLE();
        TCopyWorld w;
        const QString files = w.mounts.path() + "/files";
        const QString mountPoint = w.mounts.path() + "/KORT";
        QVERIFY(QDir().mkpath(files) && QDir().mkpath(mountPoint));
        TLyingCard fuse;
        QVERIFY2(fuse.mountWithoutSize(files, mountPoint), qPrintable(fuse.errorString()));
        const TFakeMount card = w.mounts.addCardAt(TDisk::RemovableUsb, mountPoint, "fuse.fusefat");
        w.addBook("Boken.zip", "CA3");
        w.scan();
        QVERIFY(w.run.doExtractBooks({card.root}, false));
        const QString message = TCardRun::NoSizeMessage().arg(card.root);
        QVERIFY(w.progress.events.contains("notice:" + message));
        QVERIFY(!GlobalLog().Lines().filter(message).isEmpty());
        QVERIFY(QFile::exists(w.download("Boken.zip")));
        QVERIFY2(fuse.unmount(), qPrintable(fuse.errorString()));
        QVERIFY(QFileInfo::exists(files + "/$VRDTB/Boken - CA3/ncc.html"));
        QVERIFY(!QFileInfo::exists(files + "/.tellmo-staging") || QDir(files + "/.tellmo-staging").isEmpty());
    }

    // exFAT with 32 KiB clusters: 2,000 small files in their folders take
    // their clusters, the folders' clusters and their entries' room.
    void justBigEnoughWithSmallFiles()
    {
        EXFAT_SKIP_IF_UNAVAILABLE();
        TExfatWorld world(96);
        QVERIFY2(world.exfat.isValid(), qPrintable(world.exfat.errorString()));
        auto &[dir, exfat, w, card] = world;
        testsupport::TBookSpec spec;
        spec.identifier = "CA2000";
        spec.audioFiles = 1;
        spec.audioSize = 1000;
        for (int i = 0; i < 2000; ++i)
            spec.extraEntries.push_back(
                {QString("kapitel %1/sida med ett langt namn %2.html").arg(i / 400).arg(i), QByteArray(100, 'a')});
        const QString book = w.download("Boken.zip");
        testsupport::WriteBook(book, spec);
        const QString reference = dir.filePath("reference.zip");
        QVERIFY(QFile::copy(book, reference));
        w.scan();
        const std::int64_t cluster = 32768;
        const std::int64_t needed = roomOnExfat(book, "Boken - CA2000", cluster);
        fillTo(card.root, needed, cluster);
        QVERIFY(w.run.doExtractBooks({card.root}, true));
        verifyWhole(reference, card.root + "$VRDTB/Boken - CA2000");
        QVERIFY(!QFile::exists(book));
    }
};

QTEST_GUILESS_MAIN(TestCardRun)
#include "tst_CardRun.moc"
