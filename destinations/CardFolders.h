// The checks a run or an erase makes of a card's folders before it changes
// anything: the books folder, the other top-level folders of a prepared
// card and the book folders must be real folders on the card itself, never
// links (which could lead a write or an erase anywhere) nor mounts of
// another file system.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Refuses with EDestinationRefused, naming the folder, when on the card at
// ARoot the books folder, one of ATopFolders or one of the book folders
// ABookFolders (names inside the books folder) is a link or off the card.
// Missing folders are fine.
void CheckCardFolders(const QString &ARoot, const QStringList &ATopFolders, const QStringList &ABookFolders);

// The bytes the files of a book folder take on its card, walked without
// following links; 0 when it is missing or cannot be read.
std::int64_t BookFolderSize(const QString &AFolderPath);
