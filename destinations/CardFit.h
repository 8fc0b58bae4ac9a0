// Whether the marked books fit on a card, said before the copy: the books
// in list order, each taking the room its archive's entries will take on
// the card (as the copy run counts it), against the card's free space plus
// what the earlier copies of the same books free; and whether they all fit
// once the card is erased first. The copy run's own check at its start
// stays the one that refuses.
//
// Threading: a TBookRoomCache belongs to one thread; CheckCardFit keeps no
// state.
#pragma once

#include "BookContents.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

// One marked book.
struct TFitBook
{
    QString title;      // as the list shows it
    QString zipFile;    // the book file
    QString identifier; // its identifier, part of its folder's name
    int order = 0;      // its number in the run when the folders are numbered, else 0
};

// What CheckCardFit found on one card.
struct TCardFit
{
    QString root;
    bool known = false; // the card tells its free space
    int books = 0;
    int firstMissing = -1; // index of the first book that does not fit; -1 when all do
    QString firstMissingTitle;
    std::int64_t lacking = 0;    // the bytes that book lacks
    bool fitsAfterErase = false; // all fit on the card erased first
    std::int64_t freeAfter = 0;  // bytes left when all fit
};

// The entries of book files, read once per file as long as it is unchanged.
class TBookRoomCache
{
public:
    // The bytes the book will take on a card of AFileSystem with clusters
    // of ACluster bytes in the book folder AFolderName; 0 for a book file
    // that cannot be read (the run refuses it at its start).
    std::int64_t Room(const QString &AZipFile, const QString &AFolderName, const QString &AFileSystem,
                      std::int64_t ACluster);

private:
    struct TEntry
    {
        std::int64_t size = -1;
        QDateTime modified;
        bool readable = false;
        std::vector<TBookEntry> entries;
    };
    QHash<QString, TEntry> FBooks;
};

// Checks ABooks, in list order, against the card at ARoot; AUseOrder names
// the folders with their order prefix as the run does. Never raises: a card
// that cannot be looked at gives known = false.
TCardFit CheckCardFit(const QString &ARoot, const std::vector<TFitBook> &ABooks, bool AUseOrder,
                      TBookRoomCache &ACache);

class TCardFitTexts
{
    Q_DECLARE_TR_FUNCTIONS(TCardFit)

public:
    // One sentence (two when an erase helps) naming the card as ACardName.
    static QString Text(const TCardFit &AFit, const QString &ACardName);
};
