// The catalogue scan over a real download folder of generated book files.
#include "BookCatalogue.h"
#include "BookGenerator.h"
#include "ChildRole.h"
#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <memory>

// This is initialised at namespace scope, so the call runs before the test main starts. A process
// started in a child role is therefore dealt with before any test can run.
static const bool childRoles = testsupport::RunChildRoleIfAsked({});

namespace {

// The scan's questions to the program, answered from plain fields. The overrides read the fields
// at each call, so a test can change one between two scans and the next scan sees it.
struct THost : IBookCatalogueHost
{
    QString folder;
    bool customSorting = false;
    bool dragging = false;
    // True by default, so that a test which does not care about reminders gets none; a reminder
    // needs the window in the background.
    bool active = true;
    QString ActiveDownloadFolder() const override { return folder; }
    bool UseCustomSorting() const override { return customSorting; }
    bool IsDragInProgress() const override { return dragging; }
    bool IsApplicationActive() const override { return active; }
};

// Records each notification as one string, "title|body|action", so that a single comparison checks
// all three parts and the list size gives the number shown.
struct TNotifications : INotifier
{
    QStringList shown;
    void doShowNotification(const QString &ATitle, const QString &ABody, const QString &AAlertAction) override
    {
        shown << ATitle + QLatin1Char('|') + ABody + QLatin1Char('|') + AAlertAction;
    }
};

} // namespace

// Each test works on real files in a temporary folder and calls doPopulateSource() itself, so a
// scan happens only where the test asks for it. Time and waiting are replaced by FNow and FSleeps,
// which keeps the tests quick and their times exact.
class TestBookCatalogue : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init() can swap in a new folder; destroying the old QTemporaryDir
    // deletes that folder with its files.
    std::unique_ptr<QTemporaryDir> FDir;
    THost FHost;
    TNotifications FNotes;
    std::unique_ptr<TBookTable> FTable;
    // Works on FTable, FHost and FNotes themselves, not on copies: the tests change the host after
    // construction and read the results from the table. It therefore has to be rebuilt whenever
    // init() makes a new table.
    std::unique_ptr<TBookCatalogue> FScan;
    // The time the scan is told it is. It stands still until a test assigns a new value.
    QDateTime FNow;
    // The number of waits the scan asked for; none of them takes any real time.
    int FSleeps = 0;
    // One provider for the whole run, shared with the logger. init() only empties it, because the
    // logger would go on writing to the old object if this pointer were replaced.
    std::shared_ptr<TLogCaptureProvider> FLog = std::make_shared<TLogCaptureProvider>();

    QString path(const QString &AName) const { return FDir->filePath(AName); }

    // Writes a book archive into the download folder. Without a title the identifier is used as
    // the title, so a book with neither gets an empty one.
    void addBook(const QString &AName, const QString &AId, const QString &ATitle = QString())
    {
        testsupport::TBookSpec spec;
        spec.identifier = AId;
        spec.title = ATitle.isEmpty() ? AId : ATitle;
        testsupport::WriteBook(path(AName), spec);
    }

    // "id:order" per row, in the table's row order.
    QString rows() const
    {
        QStringList out;
        for (const TBookRecord &r : FTable->Rows())
            out << r.id + QLatin1Char(':') + QString::number(r.order);
        return out.join(QLatin1Char(' '));
    }

    // For rows that must exist. The reference is to the table's own record, so a test that wants
    // to change a row copies it first and hands the copy to Post().
    const TBookRecord &row(const QString &AId) const
    {
        const TBookRecord *r = FTable->FindById(AId);
        // There is no record to return a reference to, so the whole test program is aborted here
        // and not just the current test.
        if (!r)
            qFatal("no row %s", qPrintable(AId));
        return *r;
    }

    // A book "CA1" whose entries are stored, so that titles of one length
    // give archives of one size.
    static void writeStoredBook(const QString &AZip, const QString &ATitle)
    {
        // The book has just the two text entries and no audio. "Titel A" and "Titel B" are equally
        // long, so swapping one for the other leaves the archive size as it was.
        testsupport::TBookSpec spec;
        spec.identifier = QStringLiteral("CA1");
        spec.title = ATitle;
        testsupport::WriteZip(AZip,
                              {{QStringLiteral("master.smil"), testsupport::MasterSmilBytes(spec), -1, false, false},
                               {QStringLiteral("ncc.html"), testsupport::NccHtmlBytes(spec), -1, false, false}});
    }

    // The captured lines reduced to their message, so that they can be compared word for word. A
    // test that checks the level reads FLog->Lines() instead.
    QStringList logged() const
    {
        QStringList out;
        for (const QString &line : FLog->Lines())
            out << LogMessagePart(line);
        return out;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
        Logger()->setLogLevel(TrLogLevel::Debug);
        // Added here because Qt Test calls initTestCase() once, while init() runs before every
        // test function and every data row.
        Logger()->AddProvider(FLog);
    }

    // Gives each test and each data row an empty folder, an empty table and a scan that remembers
    // no earlier files or reminders.
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        FHost = THost();
        FHost.folder = FDir->path();
        FNotes = TNotifications();
        FTable = std::make_unique<TBookTable>();
        FScan = std::make_unique<TBookCatalogue>(*FTable, FHost, FNotes);
        FNow = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
        // The lambda reads FNow when the scan asks for the time, so assigning FNow later is enough
        // to move the clock.
        FScan->setClock([this] { return FNow; });
        FSleeps = 0;
        FScan->setSleep([this](int) { ++FSleeps; });
        FLog->ClearLines();
    }

    // The window is in the background, which would allow a reminder, but without books there is
    // nothing to remind of.
    void emptyFolder()
    {
        FHost.active = false;
        FScan->doPopulateSource();
        QCOMPARE(FTable->RecordCount(), 0);
        QVERIFY(FNotes.shown.isEmpty());
        QVERIFY(logged().isEmpty());
    }

    void readsEveryField()
    {
        testsupport::TBookSpec spec;
        spec.audioFiles = 2;
        spec.audioSize = 5000;
        testsupport::WriteBook(path(QStringLiteral("Boken.zip")), spec);
        FScan->doPopulateSource();
        QCOMPARE(FTable->RecordCount(), 1);
        const TBookRecord &r = FTable->At(0);
        QCOMPARE(r.id, QStringLiteral("CA12345"));
        QCOMPARE(r.title, QStringLiteral("Boken"));
        QCOMPARE(r.author, QStringLiteral("Anna Författare"));
        QCOMPARE(r.narrator, QStringLiteral("Bo Uppläsare"));
        QCOMPARE(r.description, QStringLiteral("En bok om allt."));
        QCOMPARE(r.revisionDate, QDate(2021, 3, 15));
        QCOMPARE(r.filename, path(QStringLiteral("Boken.zip")));
        // The two audio files alone make 2 * 5000 = 10000 bytes, and the text entries come on top
        // of that.
        QVERIFY(r.contentSize > 10000);
        QCOMPARE(r.fileState(), TFileState::Available);
        QCOMPARE(r.selected, true);
        QCOMPARE(r.order, 1);
        // Compared with the real clock, not with FNow, which stands in 2024: the download time
        // does not come from the scan's own clock. Ten minutes are allowed for a slow run.
        QVERIFY(qAbs(r.downloaded.secsTo(QDateTime::currentDateTime())) < 600);
        // A file that is free is taken at once; compare fileHeldOpenByAnotherProcess(), where the
        // scan waits.
        QCOMPARE(FSleeps, 0);
    }

    // New books are appended and numbered by row order; once a copy run has
    // sorted the table, a new book's number 1 puts it second.
    void numbering_data()
    {
        QTest::addColumn<bool>("sortedByCopyRun");
        QTest::addColumn<QString>("expected");
        QTest::newRow("before any copy run") << false << "A:1 B:2 C:3 D:4";
        QTest::newRow("after a copy run sorted the table") << true << "A:1 D:2 B:3 C:4";
    }

    // In the first row D is appended as the fourth row and gets 4. In the second, D joins the
    // sorted table with number 1, the same as A; it lands after A and before B:2, and the
    // renumbering gives A:1 D:2 B:3 C:4.
    void numbering()
    {
        QFETCH(bool, sortedByCopyRun);
        QFETCH(QString, expected);
        FHost.customSorting = true; // path order for the first three
        for (const QString &id : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            addBook(id + QStringLiteral(".zip"), id);
        FScan->doPopulateSource();
        // From here the scan numbers by row order again, which is the case under test.
        FHost.customSorting = false;
        if (sortedByCopyRun)
            FTable->SortByOrder();
        addBook(QStringLiteral("D.zip"), QStringLiteral("D"));
        FScan->doPopulateSource();
        QCOMPARE(rows(), expected);
    }

    // With custom sorting, numbers already in the table are left alone, even the 7 that leaves a
    // gap. The new books are counted from 1 in path order, so C gets 1 and D gets 2 although d.zip
    // was written first. B and D then share number 2, which is allowed.
    void customSortingNumbersNewBooksFromOne()
    {
        FHost.customSorting = true;
        addBook(QStringLiteral("a.zip"), QStringLiteral("A"));
        addBook(QStringLiteral("b.zip"), QStringLiteral("B"));
        FScan->doPopulateSource();
        TBookRecord moved = row(QStringLiteral("A"));
        moved.order = 7;
        FTable->Post(moved);
        addBook(QStringLiteral("d.zip"), QStringLiteral("D"));
        addBook(QStringLiteral("c.zip"), QStringLiteral("C"));
        FScan->doPopulateSource();
        QCOMPARE(rows(), QStringLiteral("A:7 B:2 C:1 D:2"));
    }

    // Identifiers are compared without regard to case, so "CA1" and "ca1" are one book. The files
    // are taken in path order and the later one wins, with its path and its spelling of the
    // identifier. The second scan shows that the result stays the same when both files are met
    // again.
    void sameBookTwiceGivesOneRowForTheLastFile()
    {
        FHost.customSorting = true;
        addBook(QStringLiteral("Boken (1).zip"), QStringLiteral("CA1"));
        addBook(QStringLiteral("Boken (2).zip"), QStringLiteral("ca1"));
        FScan->doPopulateSource();
        FScan->doPopulateSource();
        QCOMPARE(FTable->RecordCount(), 1);
        QCOMPARE(FTable->At(0).filename, path(QStringLiteral("Boken (2).zip")));
        QCOMPARE(FTable->At(0).id, QStringLiteral("ca1"));
    }

    // A row follows its book by identifier, not by file name. Order 5 and the removed mark differ
    // from what a new book gets (1 and marked), so a row that was deleted and added again would be
    // noticed.
    void renamedAndRemovedFiles()
    {
        FHost.customSorting = true;
        addBook(QStringLiteral("a.zip"), QStringLiteral("A"));
        addBook(QStringLiteral("b.zip"), QStringLiteral("B"));
        FScan->doPopulateSource();
        TBookRecord a = row(QStringLiteral("A"));
        a.order = 5;
        a.selected = false;
        FTable->Post(a);
        QVERIFY(QFile::rename(path(QStringLiteral("a.zip")), path(QStringLiteral("nytt namn.zip"))));
        QVERIFY(QFile::remove(path(QStringLiteral("b.zip"))));
        FScan->doPopulateSource();
        QCOMPARE(FTable->RecordCount(), 1);
        QCOMPARE(row(QStringLiteral("A")).filename, path(QStringLiteral("nytt namn.zip")));
        QCOMPARE(row(QStringLiteral("A")).order, 5);
        QCOMPARE(row(QStringLiteral("A")).selected, false);
    }

    // Files that are no books, or not readable yet: no row; only the latter
    // are logged, at every scan, until they can be read.
    void filesThatAreNoBooks()
    {
        // A proper archive without a book in it, and below it one whose book lies inside a folder:
        // both can be read, so neither gives a row or a log line.
        testsupport::WriteZip(path(QStringLiteral("bilder.zip")), {{QStringLiteral("bild.jpg"), "jpeg"}});
        testsupport::TBookSpec folder;
        folder.folder = QStringLiteral("Boken");
        testsupport::WriteBook(path(QStringLiteral("mapp.zip")), folder);
        // The temporary QFile creates the file and closes it again, leaving it with zero bytes.
        // The log line checked below names it, which shows that the extension is matched in upper
        // case too.
        QFile(path(QStringLiteral("ingen.ZIP"))).open(QIODevice::WriteOnly);
        QFile(path(QStringLiteral("annat.txt"))).open(QIODevice::WriteOnly);
        QDir().mkdir(path(QStringLiteral("katalog.zip")));

        FScan->doPopulateSource();
        QCOMPARE(FTable->RecordCount(), 0);
        QCOMPARE(logged().size(), 1);
        QVERIFY2(logged()[0].startsWith(QStringLiteral("Failed to add book ingen.ZIP: ")), qPrintable(logged()[0]));
        QVERIFY(FLog->Lines()[0].contains(QStringLiteral("EXCEPT")));
        FScan->doPopulateSource();
        QCOMPARE(logged().size(), 2);
    }

    void zipStillBeingWrittenIsRetried()
    {
        testsupport::TBookSpec spec;
        spec.audioFiles = 2;
        spec.audioSize = 30000;
        // The finished archive has another extension, so the scan passes it over and only the
        // half-written copy counts.
        const QString done = path(QStringLiteral("klar.tmp"));
        testsupport::WriteBook(done, spec);
        QFile whole(done);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile partial(path(QStringLiteral("Boken.zip")));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        // A zip file has its directory at the end, so the first half cannot be opened as an
        // archive.
        partial.write(bytes.left(bytes.size() / 2));
        // Without this the bytes could still lie in QFile's buffer, and the scan would meet a
        // shorter file than intended.
        partial.flush();

        FScan->doPopulateSource();
        QCOMPARE(FTable->RecordCount(), 0);
        QCOMPARE(logged().size(), 1);
        QVERIFY(logged()[0].startsWith(QStringLiteral("Failed to add book Boken.zip: ")));

        partial.write(bytes.mid(bytes.size() / 2));
        partial.close();
        FScan->doPopulateSource();
        QCOMPARE(FTable->RecordCount(), 1);
        // Still the one line from the first scan: the completed file was read without a new
        // complaint.
        QCOMPARE(logged().size(), 1);
    }

    // A file another process holds open is listed but cannot be marked;
    // it stays unmarked once it is free, until the user marks it.
    void fileHeldOpenByAnotherProcess()
    {
        addBook(QStringLiteral("Boken.zip"), QStringLiteral("CA1"));
        auto holder = testsupport::StartChildRole("hold-file", path(QStringLiteral("Boken.zip")).toUtf8());
        QVERIFY(holder);

        FScan->doPopulateSource();
        QCOMPARE(row(QStringLiteral("CA1")).fileState(), TFileState::Unavailable);
        QCOMPARE(row(QStringLiteral("CA1")).selected, false);
        // The scan tries again several times before it gives the file up as unavailable; the
        // replaced sleep counts the pauses.
        QCOMPARE(FSleeps, 5);

        // kill() only sends the signal. The file is certain to be free once the process has ended,
        // so the wait must come before the next scan.
        holder->kill();
        holder->waitForFinished();
        FScan->doPopulateSource();
        QCOMPARE(row(QStringLiteral("CA1")).fileState(), TFileState::Available);
        QCOMPARE(row(QStringLiteral("CA1")).selected, false);
    }

    // A scan opens only the archives that are new or changed: a file whose
    // size, modification time and inode are those of its last read is known
    // from that read. Shown by changing a book file's content behind the
    // scan's back, which the scan then does not see. A file modified just
    // before the scan may still change within the same tick of the file
    // system's clock, so it is read again at the next scan.
    void unchangedFilesAreNotReadAgain_data()
    {
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("title");
        QTest::newRow("content changed, size and time kept") << true << "same identity"
                                                             << "Titel A";
        QTest::newRow("modification time moved") << true << "touched"
                                                 << "Titel B";
        QTest::newRow("replaced by a file of the same size and time") << true << "replaced"
                                                                      << "Titel B";
        QTest::newRow("grown, time kept") << true << "grown"
                                          << "Längre titel B";
        QTest::newRow("just written, content changed, size and time kept") << false << "same identity"
                                                                           << "Titel B";
    }
    // The first scan reads "Titel A", then the file is changed in one particular way and scanned
    // again. The title in the row tells whether the archive was opened a second time: "Titel A"
    // means it was not.
    void unchangedFilesAreNotReadAgain()
    {
        QFETCH(bool, settled);
        QFETCH(QString, change);
        QFETCH(QString, title);
        const std::filesystem::path file = QFile::encodeName(path(QStringLiteral("bok.zip"))).toStdString();
        writeStoredBook(path(QStringLiteral("bok.zip")), QStringLiteral("Titel A"));
        auto time = std::filesystem::last_write_time(file);
        if (settled) {
            // An hour back puts the modification time well clear of the scan, so the file no
            // longer counts as just written.
            time -= std::chrono::hours(1);
            std::filesystem::last_write_time(file, time);
        }
        FScan->doPopulateSource();
        QCOMPARE(row(QStringLiteral("CA1")).title, QStringLiteral("Titel A"));
        const auto size = std::filesystem::file_size(file);

        const QString other = path(QStringLiteral("ny.tmp"));
        writeStoredBook(other, change == "grown" ? title : QStringLiteral("Titel B"));
        if (change == "replaced") {
            // The time is set before the rename, which keeps it. Size and time then equal the old
            // file's, and the inode is the only difference left to notice.
            std::filesystem::last_write_time(QFile::encodeName(other).toStdString(), time);
            std::filesystem::rename(QFile::encodeName(other).toStdString(), file);
        } else {
            // Written into the same file (the same inode).
            QFile from(other);
            QVERIFY(from.open(QIODevice::ReadOnly));
            QFile to(path(QStringLiteral("bok.zip")));
            QVERIFY(to.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(to.write(from.readAll()), qint64(from.size()));
            to.close();
            // Must come after close(), since writing the content moves the modification time.
            // "touched" ends one minute later than before; the other changes get the old time
            // back.
            std::filesystem::last_write_time(file, change == "touched" ? time + std::chrono::minutes(1) : time);
        }
        // Guards the test itself: if the size had changed, the scan would have another reason to
        // read the file and the row would prove nothing.
        if (change != "grown")
            QCOMPARE(std::filesystem::file_size(file), size);
        FScan->doPopulateSource();
        QCOMPARE(row(QStringLiteral("CA1")).title, title);
        QCOMPARE(FTable->RecordCount(), 1);
    }

    // A book known from an earlier read still gets its state from the file
    // at every scan.
    void knownBookFollowsItsState()
    {
        addBook(QStringLiteral("Boken.zip"), QStringLiteral("CA1"));
        const std::filesystem::path file = QFile::encodeName(path(QStringLiteral("Boken.zip"))).toStdString();
        // Made an hour old so that the second scan can rely on the first one's read. The holder
        // started later changes neither size nor time, so only a fresh look at the file can show
        // that it is taken.
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
        FScan->doPopulateSource();
        FScan->doPopulateSource();
        QCOMPARE(row(QStringLiteral("CA1")).fileState(), TFileState::Available);
        auto holder = testsupport::StartChildRole("hold-file", path(QStringLiteral("Boken.zip")).toUtf8());
        QVERIFY(holder);
        FScan->doPopulateSource();
        QCOMPARE(row(QStringLiteral("CA1")).fileState(), TFileState::Unavailable);
        holder->kill();
        holder->waitForFinished();
        FScan->doPopulateSource();
        QCOMPARE(row(QStringLiteral("CA1")).fileState(), TFileState::Available);
        QCOMPARE(row(QStringLiteral("CA1")).title, QStringLiteral("CA1"));
    }

    // A scan during a drag ends before it lists files, leaving one log line. The window is set
    // inactive so that a reminder would show up if the scan went further.
    void nothingHappensDuringADrag()
    {
        addBook(QStringLiteral("Boken.zip"), QStringLiteral("CA1"));
        FHost.dragging = true;
        FHost.active = false;
        FScan->doPopulateSource();
        QCOMPARE(FTable->RecordCount(), 0);
        QVERIFY(FNotes.shown.isEmpty());
        QCOMPARE(logged(), QStringList{QStringLiteral("Mouse is down, skipping out")});
        QVERIFY(FScan->doGetBookFiles().isEmpty());
    }

    void reminder_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QList<int>>("minutes"); // scan times after the first
        QTest::addColumn<int>("reminders");
        // Minute 0 gives the first reminder. 5 and 9 are too early, 10 gives the second, 15 and 19
        // are only 5 and 9 minutes after that one, and 20 gives the third.
        QTest::newRow("in the background: at once, then every 10 minutes")
            << false << QList<int>{0, 5, 9, 10, 15, 19, 20} << 3;
        QTest::newRow("window active: none") << true << QList<int>{0, 10, 20} << 0;
    }

    void reminder()
    {
        QFETCH(bool, active);
        QFETCH(QList<int>, minutes);
        QFETCH(int, reminders);
        addBook(QStringLiteral("Boken.zip"), QStringLiteral("CA1"));
        FHost.active = active;
        const QDateTime start = FNow;
        for (const int m : minutes) {
            // Counted from the fixed start and not from the last scan, so the list holds minutes
            // since the beginning.
            FNow = start.addSecs(m * 60);
            FScan->doPopulateSource();
        }
        QCOMPARE(FNotes.shown.size(), reminders);
        if (reminders > 0)
            QCOMPARE(FNotes.shown[0], QStringLiteral("Tellmo Vuzoruzize|Det finns nedladdade minneskortsböcker. "
                                                     "Klicka här för att kopiera dem|RESTOREAPP"));
    }

    // Five scans give two log lines: one when the folder disappears and one when it returns. The
    // repeated scan in each state must add nothing. The rows go while the folder is missing and
    // come back with it.
    void missingDownloadFolder()
    {
        addBook(QStringLiteral("Boken.zip"), QStringLiteral("CA1"));
        FScan->doPopulateSource();
        QCOMPARE(FTable->RecordCount(), 1);
        const QString real = FHost.folder;
        FHost.folder = real + QStringLiteral("-borta");
        FScan->doPopulateSource();
        FScan->doPopulateSource();
        QCOMPARE(FTable->RecordCount(), 0);
        FHost.folder = real;
        FScan->doPopulateSource();
        FScan->doPopulateSource();
        QCOMPARE(FTable->RecordCount(), 1);
        const QStringList lines = FLog->Lines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].contains(QStringLiteral("WARNING")));
        QCOMPARE(LogMessagePart(lines[0]),
                 QStringLiteral("Download folder not found, no books listed: ") + real + QStringLiteral("-borta"));
        QCOMPARE(LogMessagePart(lines[1]), QStringLiteral("Download folder is back: ") + real);
    }

    // Identifiers longer than the column, two that share their first 20
    // characters, books without one, and long paths keep one row each
    // across scans.
    void keysThatDoNotFitTheTable()
    {
        const QString longId = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        addBook(QStringLiteral("lang.zip"), longId);
        // This identifier and the next have 22 characters and differ only in the last two, 41 and
        // 58, so a key cut at 20 would make them one book.
        addBook(QStringLiteral("isbn1.zip"), QStringLiteral("urn:isbn:9789113084541"));
        addBook(QStringLiteral("isbn2.zip"), QStringLiteral("urn:isbn:9789113084558"));
        // With no identifier to tell them apart, these two books are found by their file paths.
        addBook(QStringLiteral("utan1.zip"), QString());
        addBook(QStringLiteral("utan2.zip"), QString());
        // 240 characters and the extension make 244, a long name that still fits the 255 bytes
        // common file systems allow.
        const QString longName = QString(240, QLatin1Char('x')) + QStringLiteral(".zip");
        addBook(longName, QStringLiteral("CA2"));
        FScan->doPopulateSource();
        FScan->doPopulateSource();
        // One long identifier, two ISBNs, two books without an identifier and one long path. The
        // second scan must find all six again and not add them anew.
        QCOMPARE(FTable->RecordCount(), 6);
        QCOMPARE(row(longId).id, longId);
        QCOMPARE(row(QStringLiteral("urn:isbn:9789113084541")).filename, path(QStringLiteral("isbn1.zip")));
        QCOMPARE(row(QStringLiteral("urn:isbn:9789113084558")).filename, path(QStringLiteral("isbn2.zip")));
        QCOMPARE(row(QStringLiteral("CA2")).filename, path(longName));
        QVERIFY(FTable->FindWithoutId(path(QStringLiteral("utan1.zip"))));
        QVERIFY(FTable->FindWithoutId(path(QStringLiteral("utan2.zip"))));
    }

    void gridIsToldOncePerScan()
    {
        for (const QString &id : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            addBook(id + QStringLiteral(".zip"), id);
        // Attached after the files are written and just before the scan, so it counts the signals
        // of this one scan.
        QSignalSpy spy(FTable.get(), &TBookTable::Changed);
        FScan->doPopulateSource();
        QVERIFY(spy.count() >= 1);
        QVERIFY(spy.count() <= 3); // the loop, the clean-up walk, the numbering
        QCOMPARE(FTable->RecordCount(), 3);
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBookCatalogue)
#include "tst_BookCatalogue.moc"
