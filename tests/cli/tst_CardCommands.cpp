// tellmo-cli drives, copy, erase and eject, run as a program over cards in a
// fake mount table: real and generated books laid out on the card, the Go
// refusal, keeping and erasing, a card that fills up in the middle of a
// run, a run killed or stopped by a signal at any moment, and ejecting
// through a mock disk service.
#include "CliProgram.h"
#include "BookGenerator.h"
#include "FakeMounts.h"
#include "PrivateBus.h"
#include "PrivateBusUDisks2.h"
#include "SharedSamples.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/resource.h>
#include <zip.h>

#include <memory>

using Disk = FakeMounts::Disk;

namespace {

const QString kCli = testsupport::CliProgram();
const QString kSamples = testsupport::SamplesFolder() + QStringLiteral("/books");

using TRun = testsupport::TCliRun;

// Runs tellmo-cli; a file-size limit > 0 makes every write beyond it fail,
// as on a card that is full.
TRun run(const QStringList &AArgs, rlim_t AFileSizeLimit = 0)
{
    QProcess p;
    if (AFileSizeLimit > 0) {
        p.setChildProcessModifier([AFileSizeLimit] {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {AFileSizeLimit, AFileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    return testsupport::RunCli(AArgs, p, 120000);
}

QStringList tree(const QString &AFolder)
{
    QStringList out;
    QDirIterator it(AFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QDir(AFolder).relativeFilePath(it.filePath())
                   + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    out.sort();
    return out;
}

QByteArray readAll(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &APath, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(APath).path());
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(AData);
}

void addBook(const QString &AZip, const QString &AId, int AAudioFiles = 1, qint64 AAudioSize = 2000)
{
    testsupport::BookSpec spec;
    spec.identifier = AId;
    spec.title = AId;
    spec.audioFiles = AAudioFiles;
    spec.audioSize = AAudioSize;
    testsupport::WriteBook(AZip, spec);
}

// A book's files by path relative to the book folder, with their bytes;
// folders end in '/' and hold nothing.
using TFiles = QMap<QString, QByteArray>;

TFiles folderFiles(const QString &AFolder)
{
    TFiles files;
    for (const QString &path : tree(AFolder))
        files.insert(path, path.endsWith(QLatin1Char('/')) ? QByteArray() : readAll(AFolder + "/" + path));
    return files;
}

// What an archive holds, read with libzip: what a complete copy of the
// book on the card must hold.
TFiles zipFiles(const QString &AZipPath)
{
    struct TDiscard
    {
        void operator()(zip_t *AArchive) const { zip_discard(AArchive); }
    };
    struct TClose
    {
        void operator()(zip_file_t *AFile) const { zip_fclose(AFile); }
    };
    TFiles files;
    int error = 0;
    const std::unique_ptr<zip_t, TDiscard> archive(
        zip_open(QFile::encodeName(AZipPath).constData(), ZIP_RDONLY, &error));
    if (!archive)
        return {{"<unreadable archive>", AZipPath.toUtf8()}};
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat);
        const QString name = QString::fromUtf8(stat.name);
        // The folders on the way, as the card holds them.
        for (qsizetype slash = name.indexOf('/'); slash >= 0 && slash + 1 < name.size();
             slash = name.indexOf('/', slash + 1))
            files.insert(name.left(slash + 1), QByteArray());
        if (name.endsWith('/')) {
            files.insert(name, QByteArray());
            continue;
        }
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        const std::unique_ptr<zip_file_t, TClose> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file || zip_fread(file.get(), data.data(), stat.size) != zip_int64_t(stat.size))
            data = "<unreadable entry>";
        files.insert(name, data);
    }
    return files;
}

// Where two versions of a book differ, for a failure message.
QString firstDifference(const TFiles &AActual, const TFiles &AExpected)
{
    if (AActual.keys() != AExpected.keys())
        return QStringLiteral("files %1, expected %2").arg(AActual.keys().join(", "), AExpected.keys().join(", "));
    for (auto it = AActual.cbegin(); it != AActual.cend(); ++it) {
        if (it.value() != AExpected.value(it.key()))
            return QStringLiteral("%1 differs (%2 bytes, expected %3)")
                .arg(it.key())
                .arg(it.value().size())
                .arg(AExpected.value(it.key()).size());
    }
    return QString();
}

// tellmo-cli copy running as a child, its progress on standard error read
// as it comes, so that a test can kill or stop it at a chosen file.
class TWatchedCopy
{
public:
    explicit TWatchedCopy(const QStringList &AArgs)
    {
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start(kCli, AArgs);
        m_process.waitForStarted();
    }
    ~TWatchedCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    TWatchedCopy(const TWatchedCopy &) = delete;
    TWatchedCopy &operator=(const TWatchedCopy &) = delete;

    // Reads the progress until the line of the file number `count` (from
    // 1) has come; false when the program ended first.
    bool waitForFile(int ACount)
    {
        const QDeadlineTimer deadline(60000);
        while (m_files < ACount && !deadline.hasExpired()) {
            if (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine());
                m_err += line;
                // A file's line: "  <percent>% <path>"; steps are not indented.
                if (line.startsWith(QLatin1String("  ")) && line.contains(QLatin1String("% ")))
                    ++m_files;
            } else if (m_process.state() == QProcess::NotRunning) {
                return false;
            } else {
                m_process.waitForReadyRead(50);
            }
        }
        return m_files >= ACount;
    }

    // Sends the signal while the program runs (a finished one has no
    // process id, and kill(0) would hit the test's own process group).
    void signal(int ANumber)
    {
        if (m_process.state() == QProcess::Running && m_process.processId() > 0)
            ::kill(pid_t(m_process.processId()), ANumber);
    }

    // Waits for the end: the exit code, or -2 when a signal ended it.
    int finish()
    {
        if (!m_process.waitForFinished(60000))
            return -1;
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

    const QString &err() const { return m_err; }

private:
    QProcess m_process;
    QString m_err;
    int m_files = 0;
};

// A card and a download folder for runs cut short: books A and C have an
// earlier complete copy on the card (from a finished run), then a changed
// edition of each (other title, more and bigger audio files, same
// identifier and archive name) and a new book B come to the download
// folder. Each book has 8 files; the audio makes the run last long enough
// to be cut at every stage.
class TReplacedBooks
{
public:
    struct TBook
    {
        QString zip;
        QString folder; // the book's folder under $VRDTB
        TFiles earlier; // empty: no earlier copy
        TFiles latest;
    };

    static constexpr int kFilesPerBook = 8;

    TReplacedBooks()
        : m_card(m_mounts.addCard(Disk::RemovableUsb))
    {
        m_books = {{m_downloads.filePath("A.zip"), "A - CAA", {}, {}},
                   {m_downloads.filePath("B.zip"), "B - CAB", {}, {}},
                   {m_downloads.filePath("C.zip"), "C - CAC", {}, {}}};
        for (TBook &book : m_books) {
            if (book.zip.endsWith("B.zip"))
                continue;
            write(book, "första upplagan", 2, 700000);
            book.earlier = zipFiles(book.zip);
        }
        const TRun first = run({"copy", "--folder", m_downloads.path(), "--to", m_card.root, "--keep-archives"});
        m_ready = first.exitCode == 0;
        m_setupError = first.err;
        for (TBook &book : m_books) {
            write(book, "andra upplagan", 3, 1500000);
            book.latest = zipFiles(book.zip);
        }
    }

    bool ready() const { return m_ready; }
    const QString &setupError() const { return m_setupError; }
    QString downloads() const { return m_downloads.path(); }
    QString root() const { return m_card.root; }
    QString booksFolder() const { return m_card.root + "$VRDTB/"; }
    QString stagingFolder() const { return m_card.root + ".tellmo-staging"; }
    int totalFiles() const { return int(m_books.size()) * kFilesPerBook; }
    const QList<TBook> &books() const { return m_books; }

    // Empty when every folder in $VRDTB is one of the books and whole, its
    // earlier copy or its latest one byte for byte, and no earlier copy is
    // lost: a book without its folder is one that never had one, or one
    // whose earlier copy stands aside whole in the staging folder (between
    // the two renames that swap the copies).
    QString problemWithBooks() const
    {
        QStringList expected;
        for (const TBook &book : m_books)
            expected << book.folder;
        const QDir books(booksFolder());
        for (const QString &name : books.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (!expected.contains(name))
                return QStringLiteral("a stray %1 in $VRDTB").arg(name);
        }
        for (const TBook &book : m_books) {
            const QString folder = booksFolder() + book.folder;
            if (QFileInfo::exists(folder)) {
                const TFiles files = folderFiles(folder);
                if (files != book.latest && (book.earlier.isEmpty() || files != book.earlier))
                    return QStringLiteral("%1 is incomplete: %2").arg(book.folder, firstDifference(files, book.latest));
            } else if (!book.earlier.isEmpty()) {
                const TFiles aside = folderFiles(stagingFolder() + "/old/" + book.folder);
                if (aside != book.earlier)
                    return QStringLiteral("the earlier copy of %1 is lost").arg(book.folder);
            }
        }
        return QString();
    }

    // Empty when every book the run never reached (its archive's name is
    // not among the steps in `progress`) is as it was before the run.
    QString problemWithUnreached(const QString &AProgress) const
    {
        const QStringList steps = AProgress.split(QLatin1Char('\n'));
        for (const TBook &book : m_books) {
            if (steps.contains(QFileInfo(book.zip).fileName()))
                continue;
            if (folderFiles(booksFolder() + book.folder) != book.earlier)
                return QStringLiteral("%1 changed, though the run never reached it").arg(book.folder);
        }
        return QString();
    }

    // Every book's file still in the download folder.
    bool allArchivesKept() const
    {
        for (const TBook &book : m_books) {
            if (!QFileInfo::exists(book.zip))
                return false;
        }
        return true;
    }

    // Empty when each book's folder holds its latest copy.
    QString problemWithLatest() const
    {
        for (const TBook &book : m_books) {
            const TFiles files = folderFiles(booksFolder() + book.folder);
            if (files != book.latest)
                return QStringLiteral("%1: %2").arg(book.folder, firstDifference(files, book.latest));
        }
        return QString();
    }

private:
    static void write(const TBook &ABook, const QString &AEdition, int AAudioFiles, qint64 AAudioSize)
    {
        testsupport::BookSpec spec;
        spec.identifier = ABook.folder.section(" - ", 1);
        spec.title = ABook.folder.section(" - ", 0, 0) + ", " + AEdition;
        spec.audioFiles = AAudioFiles;
        spec.audioSize = AAudioSize;
        testsupport::WriteBook(ABook.zip, spec);
    }

    FakeMounts m_mounts;
    FakeMount m_card;
    QTemporaryDir m_downloads;
    QList<TBook> m_books;
    bool m_ready = false;
    QString m_setupError;
};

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
        QTest::addColumn<int>("lines");
        QTest::newRow("none") << "" << 0;
        QTest::newRow("fixed disk only") << "F" << 0;
        QTest::newRow("one card") << "U" << 1;
        QTest::newRow("two cards") << "UFU" << 3;
        QTest::newRow("cards beside disks holding the system") << "EUHWS" << 3;
    }
    void drives()
    {
        QFETCH(QString, cards);
        QFETCH(int, lines);
        FakeMounts mounts;
        QStringList expected;
        for (int i = 0; i < cards.size(); ++i) {
            const char kind = cards.at(i).toLatin1();
            const Disk disk = kind == 'S'   ? Disk::SdCard
                              : kind == 'F' ? Disk::FixedUsb
                              : kind == 'E' ? Disk::Emmc
                                            : Disk::RemovableUsb;
            const FakeMount m = mounts.addCard(disk, QStringLiteral("Kort, %1").arg(i));
            if (kind == 'H')
                mounts.mountPartition(m, "/home");
            else if (kind == 'W')
                mounts.addSwap(mounts.addPartition(m));
            // USB cards carry a volume label; SD cards go by their folder's name.
            if (kind == 'U') {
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
        QCOMPARE(r.out.size(), lines);
        QCOMPARE(r.out, expected);
    }

    void drivesEscapesTheColumns()
    {
        // A tab or a backslash in a root or a name would break the columns.
        FakeMounts mounts;
        QString root = mounts.addCard(Disk::SdCard, "Kort\tmed\\tecken").root;
        const TRun r = run({"drives"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringList{root.replace("\\", "\\\\").replace("\t", "\\t") + "\tKort\\tmed\\\\tecken"});
    }

    // The same cards as objects for scripts: every card whatever its name
    // holds, its mount, file system and space; no entry for all cards.
    void drivesAsJson()
    {
        FakeMounts mounts;
        const FakeMount usb = mounts.addCard(Disk::RemovableUsb, "Kort\tmed \"citat\"");
        mounts.setLabel(usb, QStringLiteral("USB Å"));
        mounts.addCard(Disk::FixedUsb, "USB-disk");
        const FakeMount sd = mounts.addCard(Disk::SdCard, "SD");
        const TRun r = run({"drives", "--json"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.size(), 2);
        const QList<FakeMount> cards{usb, sd};
        const QStringList names{QStringLiteral("USB Å"), QStringLiteral("SD")};
        for (int i = 0; i < 2; ++i) {
            QJsonParseError error;
            const QJsonObject card = QJsonDocument::fromJson(r.out[i].toUtf8(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(r.out[i]));
            QCOMPARE(card.keys(), (QStringList{"device", "fileSystem", "freeSize", "name", "root", "totalSize"}));
            QCOMPARE(card["root"].toString(), cards[i].root);
            QCOMPARE(card["name"].toString(), names[i]);
            QCOMPARE(card["fileSystem"].toString(), cards[i].fileSystem);
            QCOMPARE(card["device"].toString(), cards[i].source);
            QVERIFY(card["totalSize"].toInteger() > 0);
            QVERIFY(card["freeSize"].toInteger() > 0 && card["freeSize"].toInteger() <= card["totalSize"].toInteger());
        }
    }

    void drivesWithoutAMountTable()
    {
        FakeMounts mounts;
        const QByteArray saved = qgetenv("TELLMO_MOUNTINFO");
        qputenv("TELLMO_MOUNTINFO", QFile::encodeName(mounts.path()) + "/missing");
        const TRun r = run({"drives"});
        qputenv("TELLMO_MOUNTINFO", saved);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("missing"), qPrintable(r.err));
    }

    void copyLaysOutTheCard()
    {
        // Real books (with their own whole identifiers) and a generated one,
        // in the user's own order, onto the single card, as Go does.
        TELLMO_SKIP_WITHOUT_SAMPLES();
        FakeMounts mounts;
        const FakeMount card = mounts.addCard(Disk::RemovableUsb, "Kort, med blank");
        mounts.addCard(Disk::FixedUsb, "USB-disk");
        QTemporaryDir downloads;
        const QStringList real{"amis-finnish-help", "dp-petit-prince-avh", "kolibre-firesafety"};
        for (const QString &name : real)
            testsupport::ZipFolder(downloads.filePath(name + ".zip"), kSamples + "/" + name);
        addBook(downloads.filePath("zz-generated.zip"), "CA12345", 3, 100000);

        const TRun r = run({"copy", "--folder", downloads.path(), "--custom-sorting"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));

        const QString books = card.root + "$VRDTB/";
        QCOMPARE(QDir(books).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"01 - amis-finnish-help - celia", "02 - dp-petit-prince-avh - FR-AVH-9782075155540-AUD",
                              "03 - kolibre-firesafety - PID4980", "04 - zz-generated - CA12345"}));
        for (int i = 0; i < real.size(); ++i) {
            const QString folder = books + QDir(books).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name).at(i);
            QCOMPARE(tree(folder), tree(kSamples + "/" + real.at(i)));
            for (const QString &file : tree(folder))
                QCOMPARE(readAll(folder + "/" + file), readAll(kSamples + "/" + real.at(i) + "/" + file));
        }
        QCOMPARE(tree(books + "04 - zz-generated - CA12345").size(), 8);
        QCOMPARE(QFileInfo(books + "04 - zz-generated - CA12345/dtb_0003.mp3").size(), qint64(100000));
        QCOMPARE(tree(downloads.path()), QStringList());
        QVERIFY2(r.err.contains("amis-finnish-help.zip\n"), qPrintable(r.err));
        QVERIFY2(r.err.contains("Tellmo Vuzoruzize: Alla böcker har kopierats"), qPrintable(r.err));
    }

    void copyOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("archivesKept");
        QTest::addColumn<bool>("oldBookKept");
        QTest::newRow("plain") << QStringList{} << false << true;
        QTest::newRow("keep archives") << QStringList{"--keep-archives"} << true << true;
        QTest::newRow("erase") << QStringList{"--erase"} << false << false;
    }
    void copyOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, archivesKept);
        QFETCH(bool, oldBookKept);
        FakeMounts mounts;
        const FakeMount card = mounts.addCard(Disk::SdCard);
        writeAll(card.root + "$VRDTB/01 - Gammal - X/ncc.html", "old");
        QTemporaryDir downloads;
        addBook(downloads.filePath("A.zip"), "CAA");
        const TRun r = run(QStringList{"copy", "--folder", downloads.path(), "--to", card.root} + options);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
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
        FakeMounts mounts;
        for (int i = 0; i < cards; ++i)
            mounts.addCard(Disk::RemovableUsb, QStringLiteral("K%1").arg(i));
        QTemporaryDir downloads;
        addBook(downloads.filePath("A.zip"), "CAA");
        const TRun r = run({"copy", "--folder", downloads.path()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("Implicit start kräver exakt en destination"), qPrintable(r.err));
        QCOMPARE(tree(downloads.path()), QStringList{"A.zip"});
        QCOMPARE(tree(mounts.path()).filter("$VRDTB"), QStringList());
    }

    void cardFillsUpMidRun()
    {
        FakeMounts mounts;
        const FakeMount card = mounts.addCard(Disk::RemovableUsb);
        QTemporaryDir downloads;
        addBook(downloads.filePath("A.zip"), "CAA", 1, 100000);
        addBook(downloads.filePath("B.zip"), "CAB", 2, 3000000);
        const TRun r = run({"copy", "--folder", downloads.path(), "--custom-sorting"}, 1000000);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("dtb_0001.mp3"), qPrintable(r.err));
        // The first book stays whole, the second leaves nothing, and no
        // book file was deleted.
        QCOMPARE(QDir(card.root + "$VRDTB").entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"01 - A - CAA"});
        QCOMPARE(QFileInfo(card.root + "$VRDTB/01 - A - CAA/dtb_0001.mp3").size(), qint64(100000));
        QCOMPARE(tree(downloads.path()), (QStringList{"A.zip", "B.zip"}));
        QVERIFY(!r.err.contains("Alla böcker har kopierats"));
    }

    void killedRun_data()
    {
        // The moment of the kill: `thenMs` milliseconds after the progress
        // line of file `afterFile` (counted over the run from 1; 0: after
        // the start). The last rows fall into the last file, the final
        // waits and renames, or the deleting of the book files.
        QTest::addColumn<int>("afterFile");
        QTest::addColumn<int>("thenMs");
        QTest::addColumn<bool>("keepArchives");
        QTest::newRow("at the start") << 0 << 5 << true;
        QTest::newRow("first file") << 1 << 0 << false;
        QTest::newRow("third file") << 3 << 0 << true;
        QTest::newRow("end of the first book") << 8 << 0 << false;
        QTest::newRow("second book's audio") << 12 << 0 << true;
        QTest::newRow("third book's first file") << 17 << 0 << false;
        QTest::newRow("last file") << 24 << 0 << false;
        QTest::newRow("last file, archives kept") << 24 << 0 << true;
        QTest::newRow("after the last file") << 24 << 20 << false;
        QTest::newRow("late") << 24 << 40 << false;
    }
    void killedRun()
    {
        // SIGKILL leaves the program no chance to tidy up: whatever moment
        // it strikes, the card holds whole books only, and a book file is
        // gone only once every book is on the card.
        QFETCH(int, afterFile);
        QFETCH(int, thenMs);
        QFETCH(bool, keepArchives);
        TReplacedBooks books;
        QVERIFY2(books.ready(), qPrintable(books.setupError()));
        QVERIFY(afterFile <= books.totalFiles());
        QStringList args{"copy", "--folder", books.downloads(), "--to", books.root()};
        if (keepArchives)
            args << "--keep-archives";
        {
            TWatchedCopy copy(args);
            QVERIFY2(copy.waitForFile(afterFile), qPrintable(copy.err()));
            QTest::qSleep(thenMs);
            copy.signal(SIGKILL);
            const int exitCode = copy.finish();
            // The last rows may see the run end before the kill.
            QVERIFY2(exitCode == -2 || (afterFile == books.totalFiles() && exitCode == 0),
                     qPrintable(QStringLiteral("exit %1\n%2").arg(exitCode).arg(copy.err())));
            const QString untouched = books.problemWithUnreached(copy.err());
            QVERIFY2(untouched.isEmpty(), qPrintable(untouched));
        }
        const QString problem = books.problemWithBooks();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        if (!books.allArchivesKept()) {
            QVERIFY(!keepArchives);
            const QString notCopied = books.problemWithLatest();
            QVERIFY2(notCopied.isEmpty(), qPrintable("a book file went before its book was copied: " + notCopied));
        }

        // The next run finds the books whole and puts the latest in place.
        const TRun again = run({"copy", "--folder", books.downloads(), "--to", books.root(), "--keep-archives"});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QVERIFY(!QFileInfo::exists(books.stagingFolder()));
        const QString notLatest = books.problemWithLatest();
        QVERIFY2(notLatest.isEmpty(), qPrintable(notLatest));
        QCOMPARE(QDir(books.booksFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 books.books().size());
    }

    void stoppedRun_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("afterFile");
        QTest::newRow("SIGINT") << int(SIGINT) << 1;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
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
        TReplacedBooks books;
        QVERIFY2(books.ready(), qPrintable(books.setupError()));
        TWatchedCopy copy({"copy", "--folder", books.downloads(), "--to", books.root()});
        QVERIFY2(copy.waitForFile(afterFile), qPrintable(copy.err()));
        copy.signal(signalNumber);
        const int exitCode = copy.finish();
        QVERIFY2(exitCode == 1, qPrintable(QStringLiteral("exit %1\n%2").arg(exitCode).arg(copy.err())));
        QVERIFY2(copy.err().contains("Kopieringen avbröts. Inga bokfiler har raderats."), qPrintable(copy.err()));
        QVERIFY2(!copy.err().contains("Alla böcker har kopierats"), qPrintable(copy.err()));
        QVERIFY(!QFileInfo::exists(books.stagingFolder()));
        const QString problem = books.problemWithBooks();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(books.allArchivesKept());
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
        FakeMounts mounts;
        const FakeMount target = mounts.addCard(onCard ? Disk::RemovableUsb : Disk::FixedUsb);
        writeAll(target.root + "$VRDTB/01 - A - x/ncc.html", "a");
        writeAll(target.root + "$VRDTB/info.txt", "info");
        const TRun r = run({"erase", target.root});
        QCOMPARE(r.exitCode, exitCode);
        if (onCard) {
            QCOMPARE(tree(target.root + "$VRDTB"), QStringList{"info.txt"});
            QVERIFY(QFileInfo(target.root + "$VRText").isDir());
        } else {
            QVERIFY2(r.err.contains("Målet är inte ett minneskort"), qPrintable(r.err));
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
        FakeMounts mounts;
        const FakeMount card = mounts.addCard(Disk::RemovableUsb);
        PrivateBus bus;
        MockUDisks2 udisks(bus);
        QVERIFY2(udisks.isValid(), qPrintable(udisks.errorString()));
        const auto blocks = udisks.addCard(card);
        if (refused)
            udisks.setError(blocks.block, "Unmount", "org.freedesktop.UDisks2.Error.DeviceBusy", "target is busy");
        const TRun r = run({"eject", card.root});
        QCOMPARE(r.exitCode, refused ? 1 : 0);
        if (refused) {
            QVERIFY2(r.err.contains("Misslyckades mata ut minneskortet") && r.err.contains("target is busy"),
                     qPrintable(r.err));
        } else {
            QCOMPARE(udisks.removalCalls(), (QStringList{blocks.block + " Unmount", blocks.drive + " Eject"}));
        }
    }
};

QTEST_GUILESS_MAIN(TestCardCommands)
#include "tst_CardCommands.moc"
