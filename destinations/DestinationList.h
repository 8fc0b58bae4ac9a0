// The destinations: the search for cards, the window's drive list with its
// change detection, and the entries the destination panel shows as buttons
// (one per card, and "Alla" for all of them when there are two or more).
//
// The window owns one TDestinationList, calls doCheckForCard on every tick
// of the destination poll and rebuilds its buttons from Entries() whenever
// ButtonsChanged() is emitted. The poll also mounts cards that the desktop
// left unmounted (TCardMounter); such a card is listed once mounted. Everything here runs on the main thread,
// except MarkNeedToEjectCard and doHasNeedToEjectCard, which a copy run may
// call from its worker thread (they hold a lock).
#pragma once

#include "CardMounter.h"

#include "rLoggerTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The roots (mount points with a trailing '/') of the usable removable
// drives, by root, then one empty entry standing for all drives when there
// are two or more. A removable drive without a readable medium does not
// count; fixed drives never do. Any error is logged ("Failure when getting
// removable drives: ...") and gives the empty list.
QStringList FindAvailableRemovableDrives(const TrCaller &ACaller = TrCaller());

// The names of the cards at ARoots, in the same order: each card's volume
// label, or its mount folder's name when it has none or is not mounted (any
// error gives the folder names).
QStringList CardLabels(const QStringList &ARoots);

// A card button's caption: "<label> (<size>)", and where cards are drive
// letters, the letter's root first, as Windows users know their cards:
// "E:\ KORT (7,4 Gb)", or "E:\ (7,4 Gb)" when the label is only the letter.
QString CardCaption(const QString &ARoot, const QString &ALabel, const QString &ASize);

// One destination button of the panel.
struct TDestinationEntry
{
    // For a card: its root. For the all-drives entry: every root joined by ", ".
    QString Path;
    // The roots the entry stands for: one, or all cards for "Alla". A copy
    // run takes this list, never Path split at commas.
    QStringList Roots;
    // CardCaption() for a card, "Alla" for the all-drives entry.
    QString Caption;
    // The window's component name: "driveButton_<n>" (n counting the cards
    // from 1), "driveButton_All" for the all-drives entry.
    QString Name;
    bool AllDrives = false;
    // Set once a book has been unpacked onto this entry's card; false again
    // after every rebuild.
    bool NeedToEjectCard = false;
};

class TDestinationList : public QObject
{
    Q_OBJECT

public:
    static QString NoDestinationCaption(); // "Sätt i ett minneskort ..."
    static QString AllDrivesCaption();     // "Alla"

    // ACaller names the lines and traces (the main window passes itself).
    explicit TDestinationList(const TrCaller &ACaller = TrCaller(), QObject *AParent = nullptr);

    // Whether a drag that started in the book grid is in progress; the
    // panel is not rebuilt meanwhile. Without it no drag is ever in progress.
    void setDragInProgress(std::function<bool()> AIsDragInProgress);
    // The search (FindAvailableRemovableDrives unless a test sets another).
    void setSearch(std::function<QStringList()> ASearch);

    // One tick of the destination poll: a look for unmounted cards (at most
    // every few seconds, in the background), the search, then
    // setDestinationDrives. A card mounted by the look is listed at once.
    void doCheckForCard();
    TCardMounter &CardMounter() { return *FCardMounter; }

    // Change detection: a list that differs from the stored one (length or
    // any entry, exact comparison) is stored and the panel rebuilt. Returns
    // whether it differed.
    bool setDestinationDrives(const QStringList &ADestinationDrives);
    const QStringList &DestinationDrives() const { return FDestinationDrives; }

    // Rebuilds the entries from the drive list, unless a drag is in
    // progress; emits ButtonsChanged() when it rebuilt. Errors are logged
    // ("Failed to populate destinations: ..."); the entries made before the
    // error stay.
    void doPopulateDestination();
    // Drops every entry (emits ButtonsChanged()).
    void doClearDestinations();

    // The panel's caption is shown exactly while the drive list is empty.
    bool CaptionVisible() const { return FCaptionVisible; }

    // A copy of the current entries, in panel order (cards left to right,
    // then "Alla").
    std::vector<TDestinationEntry> Entries() const;

    // Sets NeedToEjectCard on every entry standing for the drive that holds
    // AFolderPath (a book folder just written). Thread-safe.
    void MarkNeedToEjectCard(const QString &AFolderPath);
    // Whether any entry has NeedToEjectCard set. Thread-safe.
    bool doHasNeedToEjectCard() const;

signals:
    // The entries were rebuilt or cleared: the window recreates its buttons.
    void ButtonsChanged();

private:
    TrCaller FCaller;
    QStringList FDestinationDrives;
    bool FCaptionVisible = true;
    std::function<bool()> FIsDragInProgress;
    std::function<QStringList()> FSearch;
    std::unique_ptr<TCardMounter> FCardMounter;
    mutable std::mutex FEntriesLock;
    std::vector<TDestinationEntry> FEntries;
};
