// tellmo-cli drives, copy, erase and eject, run as a program over cards in a
// fake mount table: real and generated books laid out on the card, the Go
// refusal, keeping and erasing, a card that fills up in the middle of a
// run, a run stopped by SIGINT or SIGTERM, and ejecting through a mock disk
// service. A run killed at any moment: cli.KilledCopy, on every system.
// Not under Windows: a fake mount table, a file-size limit, POSIX signals, a private bus
#include "CliProgram.h"
#include "BookGenerator.h"
#include "FakeMounts.h"
#include "InterruptedCopy.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"
#include "SharedSamples.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/resource.h>

using TDisk = TFakeMounts::TDisk;

namespace {

// Runs the drives, copy, erase and eject commands as child processes against temporary folders
// that stand for mounted cards. A TFakeMounts object supplies the mount table, so it is created
// before the program starts and has to live until the card has been checked. Most tests go through
// run(), then compare the exit code and messages and look at what is left on the card and in the
// download folder. The stopped runs use TWatchedCopy and TReplacedBooks instead, because the
// signal must arrive while the program is working. Ejecting talks to a mock disk service that
// records the calls made to it.
const QString kCli = testsupport::CliProgram();
// Sample books as unpacked folders. They are both the source of the archives and what the copied
// books are compared with.
const QString kSamples = testsupport::SamplesFolder() + QStringLiteral("/books");

using TRun = testsupport::TCliRun;
using interrupted::TReplacedBooks;
using interrupted::TWatchedCopy;

// Runs tellmo-cli; a file-size limit > 0 makes every write beyond it fail,
// as on a card that is full.
TRun run(const QStringList &AArgs, rlim_t AFileSizeLimit = 0)
{
    QProcess p;
    if (AFileSizeLimit > 0) {
        // The modifier runs in the child after the fork and before the program is loaded, so the
        // limit never touches the test itself. SIGXFSZ is ignored because its default action would
        // kill the program; ignored, it lets the write fail with an error, and that setting
        // outlives the loading of the program.
        p.setChildProcessModifier([AFileSizeLimit] {
            ::signal(SIGXFSZ, SIG_IGN);
            // The soft and the hard limit are the same. The limit counts for each file, not for
            // the card as a whole.
            const struct rlimit limit = {AFileSizeLimit, AFileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    return testsupport::RunCli(AArgs, p, 120000);
}

// Lists everything below a folder as sorted relative paths, hidden entries included. A missing
// folder gives an empty list, just as an empty one does.
QStringList tree(const QString &AFolder)
{
    QStringList out;
    QDirIterator it(AFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The slash at the end tells a folder from a file of the same name.
        out << QDir(AFolder).relativeFilePath(it.filePath())
                   + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    // QDirIterator promises no order, and the lists are compared as wholes.
    out.sort();
    return out;
}

// A file that cannot be opened gives a marker text, so it does not pass for an empty file.
QByteArray readAll(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Makes the folders on the way too. A failed check in here marks the test as failed but returns
// only from this function, so the caller goes on.
void writeAll(const QString &APath, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(APath).path());
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(AData);
}

// The archive's name and AId together name the book's folder on the card: A.zip with CAA becomes
// "A - CAA".
void addBook(const QString &AZip, const QString &AId, int AAudioFiles = 1, qint64 AAudioSize = 2000)
{
    testsupport::WriteBookTitledById(AZip, AId, AAudioFiles, AAudioSize);
}

// Sends the signal while the program runs (a finished one has no process
// id, and kill(0) would hit the test's own process group).
void sendSignal(const TWatchedCopy &ACopy, int ANumber)
{
    if (ACopy.running() && ACopy.processId() > 0)
        ::kill(pid_t(ACopy.processId()), ANumber);
}

} // namespace

class TestCardCommands : public QObject
{
    Q_OBJECT
private slots:
    void drives_data()
    {
        // U: USB card, S: SD card, F: fixed USB disk, E: built-in eMMC,
        // H: USB stick whose other partition is mounted at /home, W: USB
        // stick with a swap partition
        QTest::addColumn<QString>("cards");
        // Counts the lines of output, including the "*" line that stands for all cards when there
        // is more than one. "UFU" gives two cards and the star, so 3.
        QTest::addColumn<int>("lines");
        QTest::newRow("none") << "" << 0;
        QTest::newRow("fixed disk only") << "F" << 0;
        QTest::newRow("one card") << "U" << 1;
        QTest::newRow("two cards") << "UFU" << 3;
        // Only U and S are listed, and the star makes 3. The other three are left out because they
        // are built in or share a disk with the system.
        QTest::newRow("cards beside disks holding the system") << "EUHWS" << 3;
    }
    void drives()
    {
        QFETCH(QString, cards);
        QFETCH(int, lines);
        TFakeMounts mounts;
        QStringList expected;
        // Builds the mount table and the expected output side by side, so the expected order is
        // the order in which the cards are added.
        for (int i = 0; i < cards.size(); ++i) {
            const char kind = cards.at(i).toLatin1();
            // U, H and W all start as removable USB disks; the steps below turn H and W into disks
            // that the system uses.
            const TDisk disk = kind == 'S'   ? TDisk::SdCard
                               : kind == 'F' ? TDisk::FixedUsb
                               : kind == 'E' ? TDisk::Emmc
                                             : TDisk::RemovableUsb;
            const TFakeMount m = mounts.addCard(disk, QStringLiteral("Kort, %1").arg(i));
            if (kind == 'H')
                mounts.mountPartition(m, "/home");
            else if (kind == 'W')
                mounts.addSwap(mounts.addPartition(m));
            // USB cards carry a volume label; SD cards go by their folder's name.
            if (kind == 'U') {
                // The label differs from the folder's name, so the output shows which of the two
                // was used.
                mounts.setLabel(m, QStringLiteral("USB %1").arg(i));
                expected << m.root + QStringLiteral("\tUSB %1").arg(i);
            } else if (kind == 'S') {
                expected << m.root + QStringLiteral("\tKort, %1").arg(i);
            }
        }
        if (expected.size() > 1)
            expected << "*";
        const TRun r = run({"drives"});
        QCOMPARE(r.exitCode, 0);
        // The count comes from the data row and the lines from the loop above, so a slip in
        // building the expected list shows up here.
        QCOMPARE(r.out.size(), lines);
        QCOMPARE(r.out, expected);
    }

    void drivesEscapesTheColumns()
    {
        // A tab or a backslash in a root or a name would break the columns.
        TFakeMounts mounts;
        // Not const, because replace() below changes the string in place.
        QString root = mounts.addCard(TDisk::SdCard, "Kort\tmed\\tecken").root;
        const TRun r = run({"drives"});
        QCOMPARE(r.exitCode, 0);
        // Backslashes are doubled before tabs are replaced. In the other order, the backslash of a
        // new \t would itself be doubled, and a tab would end up as \\t.
        QCOMPARE(r.out, QStringList{root.replace("\\", "\\\\").replace("\t", "\\t") + "\tKort\\tmed\\\\tecken"});
    }

    // The same cards as objects for scripts: every card whatever its name
    // holds, its mount, file system and space; no entry for all cards.
    void drivesAsJson()
    {
        TFakeMounts mounts;
        // The tab and the quotes are in the folder's name and so in the root, which has to come
        // back unchanged after parsing.
        const TFakeMount usb = mounts.addCard(TDisk::RemovableUsb, "Kort\tmed \"citat\"");
        mounts.setLabel(usb, QStringLiteral("USB Å"));
        mounts.addCard(TDisk::FixedUsb, "USB-disk");
        const TFakeMount sd = mounts.addCard(TDisk::SdCard, "SD");
        const TRun r = run({"drives", "--json"});
        QCOMPARE(r.exitCode, 0);
        // One line for each of the two cards. The fixed disk is left out, and there is no object
        // corresponding to the "*" line.
        QCOMPARE(r.out.size(), 2);
        const QList<TFakeMount> cards{usb, sd};
        const QStringList names{QStringLiteral("USB Å"), QStringLiteral("SD")};
        for (int i = 0; i < 2; ++i) {
            QJsonParseError error;
            const QJsonObject card = QJsonDocument::fromJson(r.out[i].toUtf8(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(r.out[i]));
            // QJsonObject sorts its keys, so the list is alphabetical, and an extra or missing key
            // fails.
            QCOMPARE(card.keys(), (QStringList{"device", "fileSystem", "freeSize", "name", "root", "totalSize"}));
            QCOMPARE(card["root"].toString(), cards[i].root);
            QCOMPARE(card["name"].toString(), names[i]);
            QCOMPARE(card["fileSystem"].toString(), cards[i].fileSystem);
            QCOMPARE(card["device"].toString(), cards[i].source);
            QVERIFY(card["totalSize"].toInteger() > 0);
            // The test does not know the real figures, so it checks only that they are positive
            // and that the free space fits within the total.
            QVERIFY(card["freeSize"].toInteger() > 0 && card["freeSize"].toInteger() <= card["totalSize"].toInteger());
        }
    }

    void drivesWithoutAMountTable()
    {
        TFakeMounts mounts;
        // Kept so that the variable can be put back. A failed check leaves the test at once, so it
        // is restored straight after the run, before the checks.
        const QByteArray saved = qgetenv("TELLMO_MOUNTINFO");
        qputenv("TELLMO_MOUNTINFO", QFile::encodeName(mounts.path()) + "/missing");
        const TRun r = run({"drives"});
        qputenv("TELLMO_MOUNTINFO", saved);
        QCOMPARE(r.exitCode, 1);
        // The word is the last part of the path set above, so the message has to name the table
        // that could not be read.
        QVERIFY2(r.err.contains("missing"), qPrintable(r.err));
    }

    void copyLaysOutTheCard()
    {
        // Real books (with their own whole identifiers) and a generated one,
        // in the user's own order, onto the single card, as Go does.
        TELLMO_SKIP_WITHOUT_SAMPLES();
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb, "Kort, med blank");
        // A fixed disk is no destination, so the run still has exactly one card to choose.
        mounts.addCard(TDisk::FixedUsb, "USB-disk");
        QTemporaryDir downloads;
        // In alphabetical order, which is also the order expected on the card. The loop further
        // down relies on this to pair folder i with sample i.
        const QStringList real{"amis-finnish-help", "dp-petit-prince-avh", "kolibre-firesafety"};
        for (const QString &name : real)
            testsupport::ZipFolder(downloads.filePath(name + ".zip"), kSamples + "/" + name);
        // The prefix puts this book after the real ones, so it becomes number 04.
        addBook(downloads.filePath("zz-generated.zip"), "CA12345", 3, 100000);

        // Without --to, the program has to find the card itself. With custom sorting, each folder
        // name starts with the book's number.
        const TRun r = run({"copy", "--folder", downloads.path(), "--custom-sorting"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));

        const QString books = card.root + "$VRDTB/";
        QCOMPARE(QDir(books).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"01 - amis-finnish-help - celia", "02 - dp-petit-prince-avh - FR-AVH-9782075155540-AUD",
                              "03 - kolibre-firesafety - PID4980", "04 - zz-generated - CA12345"}));
        for (int i = 0; i < real.size(); ++i) {
            const QString folder = books + QDir(books).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name).at(i);
            // The lists are compared first, so a missing or extra file fails before any content is
            // read.
            QCOMPARE(tree(folder), tree(kSamples + "/" + real.at(i)));
            // The list also holds folders. They cannot be opened as files, so readAll gives the
            // same marker for both sides and they compare as equal.
            for (const QString &file : tree(folder))
                QCOMPARE(readAll(folder + "/" + file), readAll(kSamples + "/" + real.at(i) + "/" + file));
        }
        // The three audio files and five others.
        QCOMPARE(tree(books + "04 - zz-generated - CA12345").size(), 8);
        QCOMPARE(QFileInfo(books + "04 - zz-generated - CA12345/dtb_0003.mp3").size(), qint64(100000));
        // After a complete run without --keep-archives, the download folder has to be empty.
        QCOMPARE(tree(downloads.path()), QStringList());
        QVERIFY2(r.err.contains("amis-finnish-help.zip\n"), qPrintable(r.err));
        QVERIFY2(r.err.contains("Tellmo Vuzoruzize: Alla böcker har kopierats"), qPrintable(r.err));
    }

    void copyOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("archivesKept");
        QTest::addColumn<bool>("oldBookKept");
        // By default a finished copy removes the archives and leaves other books on the card
        // alone; each of the next two rows turns one of these around.
        QTest::newRow("plain") << QStringList{} << false << true;
        QTest::newRow("keep archives") << QStringList{"--keep-archives"} << true << true;
        QTest::newRow("erase") << QStringList{"--erase"} << false << false;
    }
    void copyOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, archivesKept);
        QFETCH(bool, oldBookKept);
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::SdCard);
        // A book that is not in the download folder, so only --erase gives the run a reason to
        // remove it.
        writeAll(card.root + "$VRDTB/01 - Gammal - X/ncc.html", "old");
        QTemporaryDir downloads;
        addBook(downloads.filePath("A.zip"), "CAA");
        const TRun r = run(QStringList{"copy", "--folder", downloads.path(), "--to", card.root} + options);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // No number in the folder name, as the run is made without custom sorting.
        QVERIFY(QFileInfo(card.root + "$VRDTB/A - CAA/ncc.html").isFile());
        QCOMPARE(QFileInfo::exists(downloads.filePath("A.zip")), archivesKept);
        QCOMPARE(QFileInfo::exists(card.root + "$VRDTB/01 - Gammal - X"), oldBookKept);
    }

    void goRefusals_data()
    {
        QTest::addColumn<int>("cards");
        QTest::newRow("no card") << 0;
        QTest::newRow("two cards") << 2;
    }
    void goRefusals()
    {
        QFETCH(int, cards);
        TFakeMounts mounts;
        for (int i = 0; i < cards; ++i)
            mounts.addCard(TDisk::RemovableUsb, QStringLiteral("K%1").arg(i));
        QTemporaryDir downloads;
        addBook(downloads.filePath("A.zip"), "CAA");
        const TRun r = run({"copy", "--folder", downloads.path()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("Implicit start kräver exakt en destination"), qPrintable(r.err));
        // A refused run has to leave the archive where it was.
        QCOMPARE(tree(downloads.path()), QStringList{"A.zip"});
        // Looks through all the fake cards at once. A filter given as a string matches plain text,
        // so the $ has no special meaning.
        QCOMPARE(tree(mounts.path()).filter("$VRDTB"), QStringList());
    }

    void cardFillsUpMidRun()
    {
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        QTemporaryDir downloads;
        // The audio file is 100000 bytes, a tenth of the limit used below, so this book fits. Each
        // audio file of the next book is 3000000 bytes and cannot be written whole.
        addBook(downloads.filePath("A.zip"), "CAA", 1, 100000);
        addBook(downloads.filePath("B.zip"), "CAB", 2, 3000000);
        // Custom sorting puts A first, so one book is complete when the failure comes. The limit
        // applies to the program only; the archives were written without it.
        const TRun r = run({"copy", "--folder", downloads.path(), "--custom-sorting"}, 1000000);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("dtb_0001.mp3"), qPrintable(r.err));
        // The first book stays whole, the second leaves nothing, and no
        // book file was deleted.
        QCOMPARE(QDir(card.root + "$VRDTB").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"01 - A - CAA"});
        QCOMPARE(QFileInfo(card.root + "$VRDTB/01 - A - CAA/dtb_0001.mp3").size(), qint64(100000));
        // A.zip is still there although its book was copied, because no archive may be deleted
        // before the whole run has succeeded.
        QCOMPARE(tree(downloads.path()), (QStringList{"A.zip", "B.zip"}));
        QVERIFY(!r.err.contains("Alla böcker har kopierats"));
    }

    void stoppedRun_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("afterFile");
        QTest::newRow("SIGINT") << int(SIGINT) << 1;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
        // Three books of eight files make 24, so the signal is sent once the last file's line has
        // come, when nearly all the work is done.
        QTest::newRow("SIGINT in the last file") << int(SIGINT) << 24;
        QTest::newRow("SIGTERM in the last file") << int(SIGTERM) << 24;
    }
    void stoppedRun()
    {
        // A stop request ends the run with a message and exit code 1; the
        // program tidies up itself: no staging folder, whole books only,
        // and every book file kept although the run would delete them.
        QFETCH(int, signalNumber);
        QFETCH(int, afterFile);
        // The constructor has already made one complete copy of books A and C and then replaced
        // their archives, so this run has earlier copies to lose.
        TReplacedBooks books;
        QVERIFY2(books.ready(), qPrintable(books.setupError()));
        // Run without --keep-archives, so a run allowed to finish would delete the archives.
        // Otherwise the check that they are kept would prove nothing.
        TWatchedCopy copy({"copy", "--folder", books.downloads(), "--to", books.root()});
        // False if the program ended before that line came, in which case there is nothing left to
        // stop.
        QVERIFY2(copy.waitForFile(afterFile), qPrintable(copy.err()));
        sendSignal(copy, signalNumber);
        // Also collects the rest of standard error, so it has to come before the messages are
        // checked.
        const int exitCode = copy.finish();
        // An exit code of -2 would mean that the signal killed the program instead of being
        // handled by it.
        QVERIFY2(exitCode == 1, qPrintable(QStringLiteral("exit %1\n%2").arg(exitCode).arg(copy.err())));
        QVERIFY2(copy.err().contains("Kopieringen avbröts. Inga bokfiler har raderats."), qPrintable(copy.err()));
        QVERIFY2(!copy.err().contains("Alla böcker har kopierats"), qPrintable(copy.err()));
        QVERIFY(!QFileInfo::exists(books.stagingFolder()));
        // Each book folder may hold its earlier or its latest copy, but never a mixture of the
        // two.
        const QString problem = books.problemWithBooks();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(books.allArchivesKept());
        // The archive names printed so far show which books the run had started on; the others
        // have to be as before.
        const QString untouched = books.problemWithUnreached(copy.err());
        QVERIFY2(untouched.isEmpty(), qPrintable(untouched));
    }

    void erase_data()
    {
        QTest::addColumn<bool>("onCard");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("card") << true << 0;
        QTest::newRow("fixed disk") << false << 1;
    }
    void erase()
    {
        QFETCH(bool, onCard);
        QFETCH(int, exitCode);
        TFakeMounts mounts;
        const TFakeMount target = mounts.addCard(onCard ? TDisk::RemovableUsb : TDisk::FixedUsb);
        writeAll(target.root + "$VRDTB/01 - A - x/ncc.html", "a");
        // A loose file beside the book folders. Erasing removes the book's folder but has to leave
        // this file.
        writeAll(target.root + "$VRDTB/info.txt", "info");
        const TRun r = run({"erase", target.root});
        QCOMPARE(r.exitCode, exitCode);
        if (onCard) {
            QCOMPARE(tree(target.root + "$VRDTB"), QStringList{"info.txt"});
            // The test never made this folder, so its presence shows that erasing also prepares
            // the card.
            QVERIFY(QFileInfo(target.root + "$VRText").isDir());
        } else {
            QVERIFY2(r.err.contains("Målet är inte ett minneskort"), qPrintable(r.err));
            // After a refusal, everything written above is still in place.
            QCOMPARE(tree(target.root + "$VRDTB"), (QStringList{"01 - A - x/", "01 - A - x/ncc.html", "info.txt"}));
        }
    }

    void eject_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("ejected") << false;
        QTest::newRow("refused") << true;
    }
    void eject()
    {
        PRIVATEBUS_SKIP_IF_UNAVAILABLE();
        QFETCH(bool, refused);
        TFakeMounts mounts;
        const TFakeMount card = mounts.addCard(TDisk::RemovableUsb);
        TMockUDisks2 udisks;
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        // Registers the card with the mock service. The block and drive returned are used to set
        // the error and to recognise the calls.
        const auto blocks = udisks.addCard(card);
        if (refused)
            udisks.setError(blocks.block, "Unmount", "org.freedesktop.UDisks2.Error.DeviceBusy", "target is busy");
        const TRun r = run({"eject", card.root});
        QCOMPARE(r.exitCode, refused ? 1 : 0);
        if (refused) {
            // The message has to hold both the program's own words and the reason given by the
            // service.
            QVERIFY2(r.err.contains("Misslyckades mata ut minneskortet") && r.err.contains("target is busy"),
                     qPrintable(r.err));
        } else {
            // The order matters: the file system is unmounted before the drive is ejected.
            // Comparing the whole list also rules out repeated calls.
            QCOMPARE(udisks.removalCalls(), (QStringList{blocks.block + " Unmount", blocks.drive + " Eject"}));
        }
    }
};

// Runs the tests with a core application, which is enough for child processes and needs no
// display.
QTEST_GUILESS_MAIN(TestCardCommands)
#include "tst_CardCommands.moc"
