/*
 * Maps each path to its last facts and hands out a copy only while the file's identity is
 * unchanged; one mutex guards every access to the map.
 */
#include "BookFileCache.h"

#include <QSet>

std::optional<TBookFileFacts> TBookFileCache::Find(const QString &APath, const platform::FileIdentity &AIdentity) const
{
    const std::lock_guard<std::mutex> lock(FLock);
    const auto it = FEntries.constFind(APath);
    if (it == FEntries.constEnd() || !(it->identity == AIdentity))
        return std::nullopt;
    return it->facts;
}

void TBookFileCache::Keep(const TBookFileFacts &AFacts, const platform::FileIdentity &AIdentity, qint64 ANowNs)
{
    const std::lock_guard<std::mutex> lock(FLock);
    // For a file modified at 10 s, a read begun at 11 s is not kept (10 > 9), one begun at 12 s
    // is. An older entry is dropped as well.
    if (AIdentity.modifiedNs > ANowNs - SettledNs) {
        FEntries.remove(AFacts.path);
        return;
    }
    FEntries.insert(AFacts.path, TEntry{AIdentity, AFacts});
}

void TBookFileCache::Retain(const std::vector<QString> &APaths)
{
    const QSet<QString> keep(APaths.begin(), APaths.end());
    const std::lock_guard<std::mutex> lock(FLock);
    FEntries.removeIf([&keep](const QHash<QString, TEntry>::iterator &AEntry) { return !keep.contains(AEntry.key()); });
}
