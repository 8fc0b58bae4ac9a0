/*
 * Keeps buckets and their books in an SQLite file in the user's local application data folder.
 * Construction opens the file, checks an existing one for damage, sets a damaged one aside,
 * creates the tables when the file is new and prepares the statements used from then on. The add
 * methods make a fresh id, bind it with the given values to a kept insert statement and run that.
 * All statements share the one connection, so they are prepared after the last reopening and
 * released before it closes. Engine failures are raised as EDatabaseError with the engine's own
 * message.
 */
#include "LocalDB.h"

#include "rPaths.h"
#include "KnownFolders.h"
#include "rLogger.h"
#include "rTypesHelpers.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QtEndian>

#include <system_error>

namespace {

// Run once, on a new file only. Declared types and bracketed names are those
// other programs reading the file expect.
constexpr const char *kCreateTables = "CREATE TABLE [buckets] ("
                                      " [id] GUID PRIMARY KEY,"
                                      " [name] varchar(100),"
                                      " [added] date);"
                                      "CREATE TABLE [books] ("
                                      " [id] GUID PRIMARY KEY,"
                                      " [bucketId] GUID REFERENCES [buckets]([id]),"
                                      " [title] varchar(100),"
                                      " [author] varchar(100),"
                                      " [cnr] varchar(20),"
                                      " [added] date);";

// Renames the damaged file to a name of its own beside it; nothing is
// deleted. A journal beside it was already played back or dropped by the
// engine while it looked at the file.
std::filesystem::path moveAside(const std::filesystem::path &APath)
{
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    // Appended piece by piece: GCC 12 at -O3 takes "-" + std::to_string(n)
    // for an overlapping copy and stops a -Werror build.
    std::filesystem::path stem = APath;
    stem += ".damaged-";
    stem += stamp;
    std::filesystem::path kept = stem;
    // Tries "x.damaged-20240305-101500", then the same with "-2", "-3" and so on. symlink_status
    // does not follow links, so a dangling link also counts as taken. The check matters because
    // rename replaces an existing file on some platforms.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(kept)); ++n) {
        kept = stem;
        kept += "-";
        kept += std::to_string(n);
    }
    std::filesystem::rename(APath, kept);
    return kept;
}

// Extended result codes carry the primary code in their low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xff
// gives 11, SQLITE_CORRUPT. Without the mask such variants would not be taken for damage, since
// doOpen turns extended codes on.
bool isDamageCode(int AResult)
{
    const int primary = AResult & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

void bindText(sqlite3_stmt *AStatement, int AIndex, const QString &AText)
{
    const QByteArray utf8 = AText.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes now; utf8 is gone when this returns, before
    // the statement is stepped. A null QString is stored as empty text, not as NULL.
    sqlite3_bind_text(AStatement, AIndex, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void bindBlob(sqlite3_stmt *AStatement, int AIndex, const QByteArray &ABlob)
{
    sqlite3_bind_blob(AStatement, AIndex, ABlob.constData(), static_cast<int>(ABlob.size()), SQLITE_TRANSIENT);
}

// Dates are stored as ISO text without time ("2024-03-05").
void bindDate(sqlite3_stmt *AStatement, int AIndex, const QDate &ADate)
{
    bindText(AStatement, AIndex, ADate.toString(Qt::ISODate));
}

} // namespace

void TLocalDB::TStatementDeleter::operator()(sqlite3_stmt *AStatement) const
{
    sqlite3_finalize(AStatement);
}

void TLocalDB::TConnectionDeleter::operator()(sqlite3 *AConnection) const
{
    // sqlite3_close refuses to close while a statement is still unfinalized, so every statement
    // has to be released before this runs.
    sqlite3_close(AConnection);
}

// An empty AToday falls back to the system date; a caller can pass its own function to fix the
// dates stored in [added].
TLocalDB::TLocalDB(TToday AToday)
    : FToday(AToday ? std::move(AToday) : TToday([] { return QDate::currentDate(); }))
{
    AfterConstruction();
}

TLocalDB::~TLocalDB()
{
    // Statements go before the connection they belong to.
    FInsertBook.reset();
    FInsertBucket.reset();
    tblBucketBooks.reset();
    tblBooks.reset();
    tblBuckets.reset();
    conLocal.reset();
}

std::filesystem::path TLocalDB::DatabasePath()
{
    return platform::LocalAppDataFolder() / "Tellmo" / "Vuzoruzize.sqlite";
}

void TLocalDB::AfterConstruction()
{
    const std::filesystem::path path = DatabasePath();
    std::filesystem::create_directories(path.parent_path());
    // Asked before doOpen, which may create the file itself; afterwards a new database could not
    // be told from an old one.
    bool existed = std::filesystem::exists(path);

    doOpen(path);
    if (existed) {
        const std::string damage = doFindDamage(path);
        if (!damage.empty()) {
            // The connection is closed before the rename: Windows does not let an open file be
            // renamed, and elsewhere the connection would go on using the moved file.
            conLocal.reset();
            FDamagedFileKeptAs = moveAside(path);
            Logger()->Error(QStringLiteral("Buckets database %s is damaged (%s); kept as %s, a new one is made"),
                            {FromFilePath(path), damage, FromFilePath(FDamagedFileKeptAs)});
            // From here on the path is treated as new, so the tables are created below and a
            // failure there removes only the new file, not the kept one.
            existed = false;
            doOpen(path);
        }
    }
    // A book entry must belong to an existing bucket.
    if (sqlite3_exec(conLocal.get(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        doRaise();

    if (!existed) {
        try {
            doCreateTables();
        } catch (...) {
            // Leave no empty file behind: it would count as an existing
            // database at the next start, which would then never get its
            // tables.
            conLocal.reset();
            // The error_code overload does not throw when removal fails, so the caller still gets
            // the original exception.
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            throw;
        }
    }

    // Preparing resolves table and column names against the schema, so this has to come after the
    // tables exist.
    tblBuckets = doPrepare("SELECT [id], [name], [added] FROM [buckets] ORDER BY [name] COLLATE NOCASE");
    tblBooks = doPrepare("SELECT [id], [bucketId], [title], [author], [cnr], [added] FROM [books]");
    tblBucketBooks = doPrepare(
        "SELECT [id], [bucketId], [title], [author], [cnr], [added] FROM [books] WHERE [bucketId] = ?1");
    FInsertBucket = doPrepare("INSERT INTO [buckets] ([id], [name], [added]) VALUES (?1, ?2, ?3)");
    // Here [cnr] is ?3, ahead of title and author, while the selects above return it after them.
    // AddBook binds by these numbers.
    FInsertBook = doPrepare("INSERT INTO [books] ([id], [bucketId], [cnr], [title], [author], [added])"
                            " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
}

void TLocalDB::doOpen(const std::filesystem::path &APath)
{
    sqlite3 *connection = nullptr;
    const int opened = sqlite3_open_v2(ToLibraryPath(APath).c_str(), &connection,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Taken over before the result is checked, because a failed open usually still hands back a
    // connection that must be closed.
    conLocal.reset(connection);
    if (opened != SQLITE_OK) {
        // Copied into a string first, as the engine's text belongs to the connection closed on the
        // next line. The connection is null when the engine could not allocate one.
        const std::string message = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(opened);
        conLocal.reset();
        throw EDatabaseError(message);
    }
    sqlite3_extended_result_codes(conLocal.get(), 1);
}

// Returns a description of the damage, or an empty string for a sound file. Failures that are not
// damage are raised, so that a merely locked or unreadable database is not moved aside.
std::string TLocalDB::doFindDamage(const std::filesystem::path &APath)
{
    // The engine takes an empty file for an empty database; ours always
    // holds its tables, so nothing but an interrupted write leaves it empty.
    std::error_code error;
    if (std::filesystem::file_size(APath, error) == 0 && !error)
        return "empty file";
    sqlite3_stmt *raw = nullptr;
    int result = sqlite3_prepare_v2(conLocal.get(), "PRAGMA quick_check", -1, &raw, nullptr);
    // Finalizes the statement on every way out, so the caller can close the connection as soon as
    // this returns.
    const TStatement check(raw);
    // A sound file answers one row "ok"; a damaged one the engine can read
    // lists its faults, one per row.
    std::string findings;
    if (result == SQLITE_OK) {
        while ((result = sqlite3_step(check.get())) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0));
            const std::string line = text ? text : "";
            if (line != "ok")
                findings += (findings.empty() ? "" : "; ") + line;
        }
    }
    // result holds either the prepare error or the code that ended the stepping. SQLITE_BUSY, for
    // example, raises; SQLITE_NOTADB is returned as damage.
    if (result != SQLITE_DONE) {
        if (!isDamageCode(result))
            doRaise();
        return sqlite3_errmsg(conLocal.get());
    }
    return findings;
}

void TLocalDB::doCreateTables()
{
    // Both tables or neither.
    const std::string batch = std::string("BEGIN;") + kCreateTables + "COMMIT;";
    if (sqlite3_exec(conLocal.get(), batch.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Saved before the rollback, which would overwrite the connection's message. The rollback
        // is needed because sqlite3_exec stops at the first failing statement and leaves the
        // transaction open.
        const std::string message = sqlite3_errmsg(conLocal.get());
        sqlite3_exec(conLocal.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw EDatabaseError(message);
    }
}

TLocalDB::TStatement TLocalDB::doPrepare(const char *ASql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(conLocal.get(), ASql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        doRaise();
    }
    return TStatement(statement);
}

// Reads the connection's latest error, so call it before any other engine call on that connection
// can replace the message.
void TLocalDB::doRaise() const
{
    throw EDatabaseError(sqlite3_errmsg(conLocal.get()));
}

QUuid TLocalDB::AddBucket(const QString &AName)
{
    const QUuid id = TGUIDHelper::NewGuid();
    sqlite3_stmt *insert = FInsertBucket.get();
    sqlite3_reset(insert);
    // A reset alone keeps the values bound by the previous call.
    sqlite3_clear_bindings(insert);
    bindBlob(insert, 1, GuidToBlob(id));
    bindText(insert, 2, AName);
    bindDate(insert, 3, FToday());
    const int result = sqlite3_step(insert);
    // Resetting at once ends the statement's hold on the database. The outcome was saved first,
    // and a reset after a failed step keeps that error for doRaise.
    sqlite3_reset(insert);
    if (result != SQLITE_DONE)
        doRaise();
    return id;
}

// An ABuckedId that matches no bucket fails the foreign key check and raises, and no book is
// added.
QUuid TLocalDB::AddBook(const QUuid &ABuckedId, const QString &ACnr, const QString &ATitle, const QString &AAuthor)
{
    const QUuid id = TGUIDHelper::NewGuid();
    sqlite3_stmt *insert = FInsertBook.get();
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    bindBlob(insert, 1, GuidToBlob(id));
    bindBlob(insert, 2, GuidToBlob(ABuckedId));
    bindText(insert, 3, ACnr);
    bindText(insert, 4, ATitle);
    bindText(insert, 5, AAuthor);
    bindDate(insert, 6, FToday());
    const int result = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (result != SQLITE_DONE)
        doRaise();
    return id;
}

QString TLocalDB::DamagedFileNotice(const std::filesystem::path &AKeptAs)
{
    return tr("Databasen med hinkar var skadad och har ersatts av en ny, tom databas. "
              "Den skadade filen finns kvar som %1")
        .arg(FromFilePath(AKeptAs));
}

// The first three fields are stored little-endian, the last eight bytes as they stand:
// {00112233-4455-6677-8899-aabbccddeeff} becomes 33 22 11 00 55 44 77 66 88 99 aa bb cc dd ee ff.
// BlobToGuid must mirror this, and ids already stored depend on it.
QByteArray TLocalDB::GuidToBlob(const QUuid &AGuid)
{
    QByteArray blob(16, '\0');
    auto *bytes = reinterpret_cast<uchar *>(blob.data());
    qToLittleEndian<quint32>(AGuid.data1, bytes);
    qToLittleEndian<quint16>(AGuid.data2, bytes + 4);
    qToLittleEndian<quint16>(AGuid.data3, bytes + 6);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = AGuid.data4[i];
    return blob;
}

QUuid TLocalDB::BlobToGuid(const QByteArray &ABlob)
{
    // A blob of any other length, an empty one included, gives the null QUuid, which also keeps
    // the fixed offsets below within the data.
    if (ABlob.size() != 16)
        return {};
    const auto *bytes = reinterpret_cast<const uchar *>(ABlob.constData());
    return QUuid(qFromLittleEndian<quint32>(bytes), qFromLittleEndian<quint16>(bytes + 4),
                 qFromLittleEndian<quint16>(bytes + 6), bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13],
                 bytes[14], bytes[15]);
}
