// What each book file gave when it was read, kept by the file's identity
// (path, size, modification time, inode and device), so that a scan opens
// only the archives that are new or changed.
#pragma once

#include "BookTable.h"

#include "FileAccess.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

// The facts one read of a book file gives.
struct TBookFileFacts
{
    enum class Outcome { Book, NotABook, Failed };

    QString path;
    Outcome outcome = Outcome::Failed;
    QString error; // the message when Failed
    TFileState state = TFileState::Unknown;
    QString id, title, author, narrator, description;
    QDate revisionDate;
    qint64 contentSize = 0;
    QDateTime downloaded;
};

// Thread-safe: the scan reads files on a worker thread and forgets vanished
// ones on the main thread.
class TBookFileCache
{
public:
    // A file modified less than this long before it was read may still be
    // written to within the same tick of the file system's clock, which
    // would leave its identity unchanged; it is read again at the next scan.
    static constexpr qint64 SettledNs = 2'000'000'000;

    // The facts last kept for APath, while the file still has AIdentity.
    std::optional<TBookFileFacts> Find(const QString &APath, const platform::FileIdentity &AIdentity) const;

    // Keeps AFacts, read from a file that had AIdentity before and after the
    // read, unless the file was modified shortly before ANowNs (ns since
    // 1970-01-01 UTC, the time the read began).
    void Keep(const TBookFileFacts &AFacts, const platform::FileIdentity &AIdentity, qint64 ANowNs);

    // Forgets every file but those in APaths.
    void Retain(const std::vector<QString> &APaths);

private:
    struct TEntry
    {
        platform::FileIdentity identity;
        TBookFileFacts facts;
    };

    mutable std::mutex FLock;
    QHash<QString, TEntry> FEntries;
};
