// The layout of a prepared card: the book folder "$VRDTB" at the root, the
// other folders an erase creates, and the names of the book folders. Names
// written to a card are made valid on FAT32 and exFAT here.
#pragma once

#include <QString>
#include <QStringList>

// The folder at a card's root that holds one folder per book.
extern const QString DESTINATION_FOLDER;
// The top-level folders an erased card has, in the order they are created.
extern const QStringList NEEDED_FOLDERS;

// The book file's name without ".zip": the full path cut just before the
// first ".zip" (exact case; the whole path when there is none), then its
// last path component. "Boken.zip" gives "Boken", "Boken.ZIP" stays.
QString ArchiveName(const QString &AFileName);

// The order prefix of the book taken as number AOrder: "01 - ", "02 - ",
// ..., "100 - ".
QString OrderPrefix(int AOrder);

// One file or folder name made valid on FAT32 and exFAT: control characters
// and " * / : < > ? \ | become '_', the name is cut to 255 UTF-16 units
// in its stem, keeping its extension (never inside a surrogate pair), trailing dots and blanks go, and a name
// that ends up empty becomes "_".
QString CardSafeName(const QString &AName);

// The book folder "<root>$VRDTB/<prefix><archive name> - <identifier>" with
// the folder name made card-safe as a whole (the identifier comes from the
// archive and may hold '/', '\', ':' or ".."). ARoot gets a trailing '/'
// when it has none.
QString BookFolderPath(const QString &ARoot, const QString &AOrderPrefix, const QString &AArchiveName,
                       const QString &AIdentifier);
