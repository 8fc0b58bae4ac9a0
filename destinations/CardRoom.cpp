#include "CardRoom.h"

#include <QHash>

namespace {

enum class TLayout { Fat, ExFat, Other };

TLayout layoutOf(const QString &AFileSystem)
{
    static const QStringList fat = {QStringLiteral("vfat"),         QStringLiteral("msdos"), QStringLiteral("fat"),
                                    QStringLiteral("fuse.fusefat"), QStringLiteral("FAT"),   QStringLiteral("FAT32")};
    static const QStringList exfat = {QStringLiteral("exfat"), QStringLiteral("fuse.exfat"), QStringLiteral("fuseblk"),
                                      QStringLiteral("exFAT")};
    if (fat.contains(AFileSystem))
        return TLayout::Fat;
    if (exfat.contains(AFileSystem))
        return TLayout::ExFat;
    return TLayout::Other;
}

std::int64_t roundUp(std::int64_t ASize, std::int64_t AUnit)
{
    return AUnit <= 1 ? ASize : (ASize + AUnit - 1) / AUnit * AUnit;
}

// The bytes of directory entries one name takes in its folder.
std::int64_t entryBytes(TLayout ALayout, const QString &AName)
{
    const std::int64_t units = AName.size(); // UTF-16 code units, as both store names
    if (ALayout == TLayout::Fat)
        return 32 * (1 + (units + 12) / 13);
    if (ALayout == TLayout::ExFat)
        return 32 * (2 + (units + 14) / 15);
    return 0;
}

// The bytes a folder takes with the entries AEntryBytes of what it holds.
std::int64_t folderBytes(TLayout ALayout, std::int64_t AEntryBytes, std::int64_t ACluster)
{
    if (ALayout == TLayout::Fat)
        AEntryBytes += 64; // "." and ".."
    return std::max(roundUp(AEntryBytes, ACluster), ACluster);
}

QString parentOf(const QString &APath)
{
    const qsizetype slash = APath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : APath.left(slash);
}

QString nameOf(const QString &APath)
{
    return APath.mid(APath.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

std::int64_t BookRoom(const QString &AFolderName, const QStringList &AFiles, const std::vector<std::int64_t> &ASizes,
                      const QStringList &AFolders, const QString &AFileSystem, std::int64_t ACluster)
{
    const TLayout layout = layoutOf(AFileSystem);
    const std::int64_t cluster = std::max<std::int64_t>(ACluster, 1);
    // The entry bytes each folder holds, by its path in the book folder
    // ("" is the book folder itself).
    QHash<QString, std::int64_t> folders;
    folders.insert(QString(), 0);
    const auto addFolder = [&](QString APath) {
        // The folder and the ones above it, each entered in its parent once.
        while (!APath.isEmpty() && !folders.contains(APath)) {
            folders.insert(APath, 0);
            folders[parentOf(APath)] += entryBytes(layout, nameOf(APath));
            APath = parentOf(APath);
        }
    };
    std::int64_t room = entryBytes(layout, AFolderName);
    for (qsizetype i = 0; i < AFiles.size(); ++i) {
        const QString &file = AFiles.at(i);
        addFolder(parentOf(file));
        folders[parentOf(file)] += entryBytes(layout, nameOf(file));
        room += roundUp(size_t(i) < ASizes.size() ? ASizes[size_t(i)] : 0, cluster);
    }
    for (const QString &folder : AFolders)
        addFolder(folder);
    for (const std::int64_t bytes : std::as_const(folders))
        room += layout == TLayout::Other ? cluster : folderBytes(layout, bytes, cluster);
    return room;
}

std::int64_t BookRoom(const QString &AFolderName, const std::vector<TBookEntry> &AEntries, const QString &AFileSystem,
                      std::int64_t ACluster)
{
    QStringList files;
    QStringList folders;
    std::vector<std::int64_t> sizes;
    for (const TBookEntry &entry : AEntries) {
        if (entry.directory) {
            folders.append(entry.relativePath);
        } else {
            files.append(entry.relativePath);
            sizes.push_back(entry.size);
        }
    }
    return BookRoom(AFolderName, files, sizes, folders, AFileSystem, ACluster);
}

std::int64_t RunRoom(const QString &AFileSystem, std::int64_t ACluster)
{
    Q_UNUSED(AFileSystem);
    // The staging folder, the run's folder, its "new" and "old", and one
    // for the books folder.
    return 5 * std::max<std::int64_t>(ACluster, 1);
}
