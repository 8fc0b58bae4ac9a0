// One run's hold on one card, from its checks to its last write.
//
// A copy run or an erase takes the card first: the machine-wide lock keyed
// by the card's device (so that runs of every user and process agree, even
// before the card has a staging folder), then the lock file in the card's
// staging folder, held for the whole run. A second run on the same card is
// refused at once with BusyMessage, naming the card: a window never waits.
//
// The card's root is opened once and kept open; every folder written is
// reached from it and checked to lie on its device. CheckCard() compares the
// card with what it was when taken: the mount table must still list the same
// device at the same root, and the root's path must still lead to the very
// folder held. A card unmounted (even lazily, with the table unchanged) or
// replaced stops the run with CardChangedMessage; nothing is ever written
// into the bare mount folder on the system disk.
//
// Each run stages in a folder of its own in the staging folder, locked by
// it too; taking the card cleans up the staging that no live run holds (a
// copy moved aside by a run killed between its two renames goes back into
// the books folder first), so the room check that follows counts that
// staging as free.
//
// Threading: a TCardRun may be taken on one thread and used and released
// on another, one at a time.
#pragma once

#include "CardFiles.h"
#include "Drives.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <optional>

class TCardRun
{
    Q_DECLARE_TR_FUNCTIONS(TCardRun)

public:
    static QString BusyMessage();        // "%1" the card
    static QString CardChangedMessage(); // "%1" the card
    static QString NoSizeMessage();      // "%1" the card

    // Takes the card whose root is ARoot (a drive root, trailing '/').
    // Raises EDestinationRefused when ARoot is not a card (NotACardMessage)
    // or another run holds it (BusyMessage), ECopyError when the card cannot
    // be opened or its staging cleaned.
    explicit TCardRun(const QString &ARoot);
    // Release()s.
    ~TCardRun();
    TCardRun(const TCardRun &) = delete;
    TCardRun &operator=(const TCardRun &) = delete;

    const QString &Root() const { return FRoot; }
    const QString &FileSystem() const { return FFileSystem; }
    const platform::CardFolder &Card() const { return *FCard; }
    // This run's own staging folder.
    const platform::CardFolder &Staging() const { return *FOwn; }

    // The card's space: what was free when it was taken, before this run's
    // own staging folders (RunRoom counts them), with the staging cleaned
    // then counted as free even where the file system reports its freeing
    // late; or what is free now when that is more.
    platform::DriveSpace Space() const;

    // Raises ECopyError (CardChangedMessage) when the card is gone or
    // another file system now stands at its root.
    void CheckCard() const;
    // Writes the card's cached changes to it through the held root and
    // waits; raises ECopyError when that fails or the card changed.
    void Flush() const;

    // What a window does on finding the card at ARoot: unless a run holds
    // it, puts back the copies that runs killed between their two renames
    // left moved aside (renames only, quick). Never raises; false when
    // nothing could be looked at.
    static bool RestoreMovedAside(const QString &ARoot);

    // Removes this run's staging (a copy it moved aside goes back first),
    // the staging folder when empty, and gives the locks up. Nothing is
    // raised: a card already gone keeps what the next run cleans.
    void Release();

private:
    QString FRoot;
    QString FFileSystem;
    unsigned int FMajor = 0;
    unsigned int FMinor = 0;
    std::string FSource;
    std::optional<platform::CardFolder> FCard;
    std::optional<platform::FileLock> FMachineLock;
    std::optional<platform::CardFolder> FStaging;
    std::optional<platform::FileLock> FCardLock;
    std::string FOwnName;
    std::optional<platform::CardFolder> FOwn;
    std::optional<platform::FileLock> FOwnLock;
    std::int64_t FAvailableBefore = -1;
    std::int64_t FCleaned = 0;
};
