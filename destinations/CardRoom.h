// The room books take on a card, counted as FAT32 and exFAT use it: every
// file rounded up to whole clusters; every folder at least one cluster,
// more when the directory entries of what it holds fill more; and the
// entries themselves: 32 bytes each, a name taking one more per 13
// characters on FAT (long names) and per 15 on exFAT, with a file entry and
// a stream entry before them on exFAT and "." and ".." in each FAT folder.
// exfat-fuse mounts show as "fuseblk" and count as exFAT. Other file
// systems count a cluster per folder.
#pragma once

#include "BookContents.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The bytes a book folder named AFolderName takes on a card of the file
// system AFileSystem (as the mount table names it) with clusters of
// ACluster bytes: its files AFiles ('/'-separated, inside the book folder)
// of the sizes ASizes, its folders (the ones AFolders names and those the
// files lie in), and its entry in the books folder.
std::int64_t BookRoom(const QString &AFolderName, const QStringList &AFiles, const std::vector<std::int64_t> &ASizes,
                      const QStringList &AFolders, const QString &AFileSystem, std::int64_t ACluster);

// The same for the entries of a book archive.
std::int64_t BookRoom(const QString &AFolderName, const std::vector<TBookEntry> &AEntries, const QString &AFileSystem,
                      std::int64_t ACluster);

// The bytes a run needs on a card besides its books: the staging folder,
// the run's own folders in it, and a cluster more for the books folder
// (made, or grown by the books' entries).
std::int64_t RunRoom(const QString &AFileSystem, std::int64_t ACluster);
