// The buckets database on real SQLite files in a private data folder: first
// and later starts, files without the tables, damaged files, and the rows
// that are added.
#include "LocalDB.h"
#include "LogCapture.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Given to TLocalDB as its clock, so the stored date can be compared with the fixed text
// 2024-03-05.
const QDate kToday(2024, 3, 5);

// Reads the file behind the module's back, as another program would.
class TReader
{
public:
    // Read-only, so a missing file is not created by looking at it. A failed open gives just a
    // warning, and later queries then return no rows.
    explicit TReader(const std::filesystem::path &APath)
    {
        if (sqlite3_open_v2(APath.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qWarning("cannot open %s", APath.c_str());
    }
    // Also right after a failed open, as SQLite normally hands out a handle then too, and closing
    // a null one does nothing.
    ~TReader() { sqlite3_close(m_db); }

    // Every row of a query, each column as bytes (NULL as a null array).
    QList<QList<QByteArray>> Rows(const char *ASql)
    {
        QList<QList<QByteArray>> rows;
        sqlite3_stmt *statement = nullptr;
        // A query that cannot be prepared gives the same empty list as one without rows, with only
        // the warning to tell them apart. There is no statement to finalize in that case.
        if (sqlite3_prepare_v2(m_db, ASql, -1, &statement, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", ASql, sqlite3_errmsg(m_db));
            return rows;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QList<QByteArray> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // SQLite turns numbers into text here, so a count of one arrives as "1". The
                // pointer is null for NULL and for a value of length zero alike. It is valid only
                // until the next step, which is why the bytes are copied into a QByteArray.
                const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, i));
                row << (data ? QByteArray(data, sqlite3_column_bytes(statement, i)) : QByteArray());
            }
            rows << row;
        }
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Creates the folder first, because init leaves it missing, and replaces any content the file had.
// A failed check returns from this helper only, so the calling test runs on although it is marked
// as failed.
void writeFile(const std::filesystem::path &APath, const QByteArray &AContent)
{
    QDir().mkpath(QString::fromStdString(APath.parent_path().string()));
    QFile file(QString::fromStdString(APath.string()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(AContent);
}

// Creates the database when there is none and runs all statements in the string, separated by
// semicolons. The connection is closed again before the module under test opens the file.
void runSql(const std::filesystem::path &APath, const char *ASql)
{
    QDir().mkpath(QString::fromStdString(APath.parent_path().string()));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(APath.c_str(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, ASql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A file that is missing or cannot be read gives an empty array, just as an empty file does.
QByteArray fileBytes(const std::filesystem::path &APath)
{
    QFile file(QString::fromStdString(APath.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A real database of the program's own, with enough buckets to fill several
// pages, as bytes.
QByteArray soundDatabase()
{
    // DatabasePath follows this variable, so the database can be built in another folder as long
    // as the old value is put back afterwards.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir elsewhere;
    qputenv("XDG_DATA_HOME", elsewhere.path().toUtf8());
    {
        // Constructing the object is enough to create the file and its tables. The inner scope
        // closes it before the rows are added from outside.
        TLocalDB db([] { return kToday; });
    }
    // The recursive query counts from 1 to 300 and adds one bucket per number. Its key is a random
    // blob of 16 bytes, the size of a stored GUID.
    runSql(TLocalDB::DatabasePath(),
           "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 300)"
           " INSERT INTO buckets SELECT randomblob(16), 'Hink nummer ' || x, '2024-03-05' FROM n");
    // Must come before the variable is restored, since the path would change, and before the
    // temporary folder is deleted on return.
    const QByteArray bytes = fileBytes(TLocalDB::DatabasePath());
    qputenv("XDG_DATA_HOME", dataHome);
    return bytes;
}

// The fixed seed gives the same bytes in every run, so a damaged file that causes trouble can be
// made again.
QByteArray randomBytes(qsizetype ASize)
{
    QByteArray bytes(ASize, '\0');
    QRandomGenerator generator(4711);
    for (char &c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

// The files of the database's folder whose names start with the database's.
QStringList databaseFiles()
{
    // The pattern also matches SQLite's own companions, such as a -journal file, so the counts in
    // the tests also show that none was left behind.
    QDir folder(QString::fromStdString(TLocalDB::DatabasePath().parent_path().string()));
    return folder.entryList({QStringLiteral("Vuzoruzize.sqlite*")}, QDir::Files, QDir::Name);
}

} // namespace

// The tests share one pattern: let TLocalDB work in an inner scope, then look at the closed file
// through TReader or as raw bytes. Where the object stays open, the reader sees only what has been
// committed.
class TestLocalDB : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // another's files.
    void init();
    void firstStartCreatesFolderFileAndTables();
    void laterStartUsesTheFileAsItIs();
    void fileWithoutTheTablesFailsToOpen_data();
    void fileWithoutTheTablesFailsToOpen();
    void damagedFileIsKeptAndReplaced_data();
    void damagedFileIsKeptAndReplaced();
    void secondDamageKeepsTheFirst();
    void addBucketStoresNameAsGiven_data();
    void addBucketStoresNameAsGiven();
    void addBookBelongsToItsBucket();
    void addBookToUnknownBucketFails();
    void guidBlobLayout();

private:
    // Replacing the pointer deletes the previous test's folder with all its files.
    std::unique_ptr<QTemporaryDir> m_data;
};

void TestLocalDB::init()
{
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid());
    // The folder itself does not exist yet: the module creates it.
    qputenv("XDG_DATA_HOME", m_data->filePath(QStringLiteral("data")).toUtf8());
}

void TestLocalDB::firstStartCreatesFolderFileAndTables()
{
    const auto path = TLocalDB::DatabasePath();
    QCOMPARE(QString::fromStdString(path.string()), m_data->filePath(QStringLiteral("data/Tellmo/Vuzoruzize.sqlite")));
    // Checked after DatabasePath was called, so asking for the path must not create anything.
    QVERIFY(!std::filesystem::exists(path.parent_path()));

    {
        // The scope ends at once: the constructor does the work being tested, and the file is
        // closed before it is read.
        TLocalDB db;
    }

    QVERIFY(std::filesystem::exists(path));
    TReader reader(path);
    // Of the columns that table_info returns, 1 is the name, 2 the declared type and 5 the place
    // in the primary key, counted from 1, or 0 for columns outside it.
    const auto columns = [&](const char *ASql) {
        QStringList result;
        for (const auto &row : reader.Rows(ASql))
            result << QString::fromUtf8(row[1] + ' ' + row[2] + (row[5] == "1" ? " pk" : ""));
        return result;
    };
    QCOMPARE(columns("PRAGMA table_info(buckets)"), (QStringList{"id GUID pk", "name varchar(100)", "added date"}));
    QCOMPARE(columns("PRAGMA table_info(books)"),
             (QStringList{"id GUID pk", "bucketId GUID", "title varchar(100)", "author varchar(100)", "cnr varchar(20)",
                          "added date"}));
    // Here column 2 is the table referred to, 3 the referring column and 4 the column it points
    // at.
    const auto keys = reader.Rows("PRAGMA foreign_key_list(books)");
    QCOMPARE(keys.size(), 1);
    QCOMPARE(keys[0][2], QByteArray("buckets"));
    QCOMPARE(keys[0][3], QByteArray("bucketId"));
    QCOMPARE(keys[0][4], QByteArray("id"));
    QVERIFY(reader.Rows("SELECT * FROM buckets").isEmpty());
    QVERIFY(reader.Rows("SELECT * FROM books").isEmpty());
}

// Starts the module twice on one file with a change from outside in between, and checks that both
// the old row and the change survive the second start.
void TestLocalDB::laterStartUsesTheFileAsItIs()
{
    QUuid first;
    {
        TLocalDB db([] { return kToday; });
        first = db.AddBucket(QStringLiteral("Skolan"));
    }
    // An extra column added by someone else stays: the schema is not touched.
    runSql(TLocalDB::DatabasePath(), "ALTER TABLE buckets ADD COLUMN note text");
    {
        TLocalDB db([] { return kToday; });
        // Adding a row must still work although the table now has a fourth column.
        db.AddBucket(QStringLiteral("Hemma"));
    }
    TReader reader(TLocalDB::DatabasePath());
    // Descending order puts Skolan, the row from the first start, before Hemma.
    const auto rows = reader.Rows("SELECT id, name FROM buckets ORDER BY name DESC");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][0], TLocalDB::GuidToBlob(first));
    QCOMPARE(rows[0][1], QByteArray("Skolan"));
    QCOMPARE(reader.Rows("SELECT count(*) FROM pragma_table_info('buckets') WHERE name = 'note'")[0][0],
             QByteArray("1"));
}

void TestLocalDB::fileWithoutTheTablesFailsToOpen_data()
{
    QTest::addColumn<QByteArray>("sql");     // run on a new file first, when not empty
    QTest::addColumn<QByteArray>("content"); // else the raw file content
    QTest::newRow("other tables only") << QByteArray("CREATE TABLE other (x)") << QByteArray();
    QTest::newRow("books missing") << QByteArray(
        "CREATE TABLE buckets (id GUID PRIMARY KEY, name varchar(100), added date)")
                                   << QByteArray();
    // Both tables exist and books has all its column names, but buckets lacks "added". Looking for
    // the tables alone would let this file through.
    QTest::newRow("column missing") << QByteArray("CREATE TABLE buckets (id GUID PRIMARY KEY, name varchar(100));"
                                                  "CREATE TABLE books (id, bucketId, title, author, cnr, added)")
                                    << QByteArray();
}

// A readable database with the wrong schema is refused with an exception and left alone, whereas a
// damaged file is moved aside and replaced.
void TestLocalDB::fileWithoutTheTablesFailsToOpen()
{
    QFETCH(QByteArray, sql);
    QFETCH(QByteArray, content);
    const auto path = TLocalDB::DatabasePath();
    if (sql.isEmpty())
        writeFile(path, content);
    else
        runSql(path, sql.constData());
    // Taken before the attempt to open, so that any write to the file shows in the comparison.
    const QByteArray before = fileBytes(path);

    QVERIFY_THROWS_EXCEPTION(EDatabaseError, TLocalDB db);
    QCOMPARE(fileBytes(path), before); // no table was made
}

void TestLocalDB::damagedFileIsKeptAndReplaced_data()
{
    QTest::addColumn<QByteArray>("content");

    const QByteArray sound = soundDatabase();
    // The rows below cut and overwrite the first three pages of 4096 bytes, so the database has to
    // be clearly larger than that for the damage to matter.
    QVERIFY(sound.size() > 8 * 4096);
    QByteArray overwritten = sound;
    // Replaces bytes 8192 to 12287, the third page. The header and the file's length stay as they
    // were.
    overwritten.replace(2 * 4096, 4096, randomBytes(4096));
    QByteArray badHeader = sound;
    // The first 16 bytes hold the text by which SQLite knows its files.
    badHeader.replace(0, 16, QByteArray(16, '#'));

    QTest::newRow("text") << QByteArray("this is not a database file, just text\n");
    QTest::newRow("random bytes") << randomBytes(20000);
    // SQLite itself would take a file of length zero as a new database, but here it counts as
    // damaged and is kept like the others.
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("cut after two pages") << sound.left(2 * 4096);
    // 5000 bytes are one whole page and 904 bytes of the next, whereas the row above ends exactly
    // between two pages.
    QTest::newRow("cut inside a page") << sound.left(5000);
    QTest::newRow("a page overwritten") << overwritten;
    QTest::newRow("header overwritten") << badHeader;
}

void TestLocalDB::damagedFileIsKeptAndReplaced()
{
    QFETCH(QByteArray, content);
    const auto path = TLocalDB::DatabasePath();
    writeFile(path, content);
    // The log is shared by the whole program, so lines from earlier rows must go before this start
    // is judged by it.
    GlobalLog().ClearLines();

    // Declared outside the scope, as they are compared after the database has been closed.
    std::filesystem::path kept;
    QUuid bucket;
    {
        TLocalDB db([] { return kToday; });
        kept = db.DamagedFileKeptAs();
        bucket = db.AddBucket(QStringLiteral("Skolan"));
    }

    // Kept beside the new file, byte for byte.
    QVERIFY(!kept.empty());
    QCOMPARE(kept.parent_path(), path.parent_path());
    QVERIFY2(kept.filename().string().starts_with("Vuzoruzize.sqlite.damaged-"), kept.c_str());
    QCOMPARE(fileBytes(kept), content);
    // The new file has both tables and takes rows.
    TReader reader(path);
    // Exactly two tables, so nothing from the damaged file has come along into the new one.
    QCOMPARE(reader.Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name").size(), 2);
    const auto rows = reader.Rows("SELECT id FROM buckets");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(TLocalDB::BlobToGuid(rows[0][0]), bucket);
    // Logged, and what the user is told names the kept file.
    const QString log = GlobalLog().Lines().join(u'\n');
    QVERIFY2(log.contains(QStringLiteral("damaged")) && log.contains(QString::fromStdString(kept.string())),
             qPrintable(log));
    QVERIFY(TLocalDB::DamagedFileNotice(kept).contains(QString::fromStdString(kept.string())));

    // Told once: the next start finds a sound file and leaves the kept one.
    {
        TLocalDB again([] { return kToday; });
        QVERIFY(again.DamagedFileKeptAs().empty());
    }
    QCOMPARE(fileBytes(kept), content);
    // The database and the one kept copy: the second start must not have set anything aside.
    QCOMPARE(databaseFiles().size(), 2);
}

void TestLocalDB::secondDamageKeepsTheFirst()
{
    // Two damaged files within one second get names of their own.
    const auto path = TLocalDB::DatabasePath();
    // No database is open at this point or at the second write, so the file can be replaced as a
    // whole.
    writeFile(path, "first damaged file");
    std::filesystem::path first;
    {
        TLocalDB db;
        first = db.DamagedFileKeptAs();
    }
    writeFile(path, "second damaged file");
    std::filesystem::path second;
    {
        TLocalDB db;
        second = db.DamagedFileKeptAs();
    }
    QVERIFY(!first.empty() && !second.empty());
    QVERIFY(first != second);
    QCOMPARE(fileBytes(first), QByteArray("first damaged file"));
    QCOMPARE(fileBytes(second), QByteArray("second damaged file"));
    // The current database and the two kept files.
    QCOMPARE(databaseFiles().size(), 3);
}

void TestLocalDB::addBucketStoresNameAsGiven_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Skolan") << QStringLiteral("Skolan");
    // If the name were pasted into the SQL text, the quote would end the string and the rest would
    // run as a command. The table check at the end of the test would show it.
    QTest::newRow("quotes and semicolons") << QStringLiteral("x'); DROP TABLE buckets; --\"; [name]");
    QTest::newRow("Swedish letters") << QStringLiteral("Åsa Öberg, åk 7");
    // SQLite does not enforce the length in varchar(100), so all 150 characters are expected back.
    QTest::newRow("longer than the column") << QString(150, QLatin1Char('n'));
    QTest::newRow("empty") << QString();
}

void TestLocalDB::addBucketStoresNameAsGiven()
{
    QFETCH(QString, name);
    QUuid id;
    {
        TLocalDB db([] { return kToday; });
        id = db.AddBucket(name);
    }
    QVERIFY(!id.isNull());
    TReader reader(TLocalDB::DatabasePath());
    const auto rows = reader.Rows("SELECT id, typeof(id), name, added FROM buckets");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].size(), 16);
    // A GUID stored as text would also be accepted by the column, so the type is checked along
    // with the length of 16 bytes.
    QCOMPARE(rows[0][1], QByteArray("blob"));
    QCOMPARE(TLocalDB::BlobToGuid(rows[0][0]), id);
    QCOMPARE(QString::fromUtf8(rows[0][2]), name);
    QCOMPARE(rows[0][3], QByteArray("2024-03-05"));
    QCOMPARE(reader.Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name").size(), 2);
}

void TestLocalDB::addBookBelongsToItsBucket()
{
    TLocalDB db([] { return kToday; });
    const QUuid skolan = db.AddBucket(QStringLiteral("Skolan"));
    const QUuid hemma = db.AddBucket(QStringLiteral("Hemma"));
    const QUuid book = db.AddBook(skolan, QStringLiteral("C12345"), QStringLiteral("Röda rummet"),
                                  QStringLiteral("August Strindberg"));
    db.AddBook(hemma, QStringLiteral("C2"), QStringLiteral("Titel 'två'"), QStringLiteral("X; Y"));
    QVERIFY(book != skolan);

    // The writing connection is still open here, so the rows are visible to this second one only
    // if AddBucket and AddBook have committed them.
    TReader reader(TLocalDB::DatabasePath());
    // The order is that of text, so C12345 comes before C2.
    const auto rows = reader.Rows("SELECT id, bucketId, title, author, cnr, added FROM books ORDER BY cnr");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][0], TLocalDB::GuidToBlob(book));
    QCOMPARE(rows[0][1], TLocalDB::GuidToBlob(skolan));
    QCOMPARE(QString::fromUtf8(rows[0][2]), QStringLiteral("Röda rummet"));
    QCOMPARE(rows[0][3], QByteArray("August Strindberg"));
    QCOMPARE(rows[0][4], QByteArray("C12345"));
    QCOMPARE(rows[0][5], QByteArray("2024-03-05"));
    QCOMPARE(rows[1][1], TLocalDB::GuidToBlob(hemma));
    QCOMPARE(QString::fromUtf8(rows[1][2]), QStringLiteral("Titel 'två'"));
}

void TestLocalDB::addBookToUnknownBucketFails()
{
    TLocalDB db([] { return kToday; });
    // A new GUID that no bucket has. Declaring the reference in the table would not be enough to
    // refuse it, as SQLite does not enforce foreign keys by default.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.AddBook(QUuid::createUuid(), "C1", "T", "A"));
    // The module goes on working after the refusal.
    db.AddBook(db.AddBucket(QStringLiteral("Skolan")), "C1", "T", "A");
    TReader reader(TLocalDB::DatabasePath());
    // One row in all: the book added after the refusal, and nothing left of the refused one.
    QCOMPARE(reader.Rows("SELECT cnr FROM books").size(), 1);
}

void TestLocalDB::guidBlobLayout()
{
    const QUuid id(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    const QByteArray blob = TLocalDB::GuidToBlob(id);
    // The first three fields are stored with their low byte first, so 00112233 becomes 33221100,
    // 4455 becomes 5544 and 6677 becomes 7766. The last eight bytes keep their order. Changing
    // this would make the ids in existing files unrecognisable.
    QCOMPARE(blob.toHex(), QByteArray("33221100554477668899aabbccddeeff"));
    QCOMPARE(TLocalDB::BlobToGuid(blob), id);
    // A blob of the wrong length, here 15 bytes instead of 16, gives the null GUID.
    QVERIFY(TLocalDB::BlobToGuid(QByteArray(15, 'x')).isNull());
}

QTEST_GUILESS_MAIN(TestLocalDB)
#include "tst_LocalDB.moc"
