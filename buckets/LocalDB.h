// The buckets database: named groups of copied books ("hinkar") in a small
// SQLite file in the user's local application-data folder.
#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A failure of the database engine; what() is the engine's message.
class EDatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TLocalDB
{
    Q_DECLARE_TR_FUNCTIONS(TLocalDB)

public:
    using TToday = std::function<QDate()>;

    // Opens the database at DatabasePath(), creating the folder, the file and
    // its two tables when the file does not exist yet, and opens the tables.
    // A damaged file (not a database, truncated, empty, failing the
    // engine's check) is renamed aside, never deleted, and a new one takes
    // its place; DamagedFileKeptAs() then names it and the event is logged.
    // A sound database that lacks the tables is no damage: it fails to open.
    // today gives the date stored with new rows (the current date when
    // empty). Throws EDatabaseError or std::filesystem::filesystem_error.
    explicit TLocalDB(TToday AToday = {});
    ~TLocalDB();

    TLocalDB(const TLocalDB &) = delete;
    TLocalDB &operator=(const TLocalDB &) = delete;

    // <local application data>/Tellmo/Vuzoruzize.sqlite
    static std::filesystem::path DatabasePath();

    // Where the damaged file found at opening was kept, beside the new one
    // ("Vuzoruzize.sqlite.damaged-<date>-<time>"); empty when it was sound.
    const std::filesystem::path &DamagedFileKeptAs() const { return FDamagedFileKeptAs; }

    // What the user is told once about a damaged file kept as AKeptAs.
    static QString DamagedFileNotice(const std::filesystem::path &AKeptAs);

    // Adds a bucket named AName, added today; returns its new identifier.
    QUuid AddBucket(const QString &AName);

    // Adds a book entry to the bucket ABuckedId, added today; returns the
    // entry's new identifier. Throws EDatabaseError when no such bucket exists.
    QUuid AddBook(const QUuid &ABuckedId, const QString &ACnr, const QString &ATitle, const QString &AAuthor);

    // The GUID as the file stores it: 16 bytes, the first three fields
    // little-endian, as the GUID lies in memory on the systems that wrote
    // the first files.
    static QByteArray GuidToBlob(const QUuid &AGuid);
    static QUuid BlobToGuid(const QByteArray &ABlob);

private:
    struct TStatementDeleter
    {
        void operator()(sqlite3_stmt *AStatement) const;
    };
    struct TConnectionDeleter
    {
        void operator()(sqlite3 *AConnection) const;
    };
    using TStatement = std::unique_ptr<sqlite3_stmt, TStatementDeleter>;

    void AfterConstruction();
    void doOpen(const std::filesystem::path &APath);
    // Why the open file cannot be used as a database; empty when it can.
    // Throws EDatabaseError for a failure that says nothing about the file
    // (a lock held elsewhere, a read error).
    std::string doFindDamage(const std::filesystem::path &APath);
    void doCreateTables();
    TStatement doPrepare(const char *ASql);
    [[noreturn]] void doRaise() const;

    TToday FToday;
    std::filesystem::path FDamagedFileKeptAs;
    std::unique_ptr<sqlite3, TConnectionDeleter> conLocal;
    // The open tables: reading statements that prove the tables and their
    // columns exist, and the statements that append to them.
    TStatement tblBuckets;
    TStatement tblBooks;
    TStatement tblBucketBooks;
    TStatement FInsertBucket;
    TStatement FInsertBook;
};
