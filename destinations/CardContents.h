// What a card holds: the books in its "$VRDTB", each with its title, author
// and narrator as its own ncc.html (or master.smil) gives them and the room
// it takes, in the order a player shows them; and removing one book so that
// a card pulled out meanwhile never shows half of it.
//
// Everything is reached from the card's root one name at a time: a link in
// the books folder or in a book folder is never followed.
//
// Threading: no state is kept; every function may run on any thread.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <vector>

// One book folder on a card.
struct TCardBook
{
    QString folder; // its name in "$VRDTB"
    QString title;  // empty when the book cannot be read
    QString author;
    QString narrator;
    std::int64_t size = 0; // the bytes its files take on the card
    bool readable() const { return !title.isEmpty(); }
    // The title, or the folder's name for a book that cannot be read.
    QString shownTitle() const { return readable() ? title : folder; }
};

struct TCardContents
{
    QString root;                 // the card's root, trailing '/'
    std::vector<TCardBook> books; // in the order a player shows them
    std::int64_t freeSize = -1;   // bytes free; -1 when the card does not tell
    std::int64_t totalSize = -1;
};

class TCardContentsTexts
{
    Q_DECLARE_TR_FUNCTIONS(TCardContents)

public:
    static QString RemoveQuestion();    // "%1" the book's title or folder
    static QString RemovedMessage();    // "%1" the book's title or folder
    static QString NoSuchBookMessage(); // "%1" the folder, "%2" the card
};

// The books on the card whose root is ARoot: every folder directly in
// "$VRDTB" (files and links there are not books), sorted by name without
// regard to case, as players sort them. A card without "$VRDTB" has none.
// Raises EDestinationRefused when ARoot is not a card, ECopyError naming the
// folder when the books folder cannot be read or is a link.
TCardContents ReadCardContents(const QString &ARoot);

// Removes the book folder AFolder (a name in "$VRDTB") from the card at
// ARoot: the card is taken as a copy run takes it (refused while one runs),
// the folder is moved into the run's staging folder, the card flushed, and
// the folder deleted there. Raises EDestinationRefused when ARoot is not a
// card, the card is busy or there is no such book folder (a link or a file
// under that name is not one); ECopyError when the card cannot be changed.
void RemoveCardBook(const QString &ARoot, const QString &AFolder);
