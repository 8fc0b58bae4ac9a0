/*
 * Turns the removable drives found by a search into the entries shown as buttons. A poll tick, or
 * the mounter's signal that a card was mounted, runs the search and hands the roots to
 * setDestinationDrives, which starts a rebuild when they differ from the stored list. An empty
 * string among the roots stands for all cards together and becomes one entry holding every root.
 * The entries are reached under FEntriesLock because a copy run may mark them from its own thread;
 * the drive list itself has no lock.
 */
#include "DestinationList.h"

#include "CardRun.h"
#include "DestinationChecks.h"
#include "Drives.h"

#include "rLogger.h"
#include "rUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <exception>

QString TDestinationList::NoDestinationCaption()
{
    return tr("Sätt i ett minneskort i kortläsaren eller en USB sticka i USB porten");
}

QString TDestinationList::AllDrivesCaption()
{
    return tr("Alla");
}

QStringList FindAvailableRemovableDrives(const TrCaller &ACaller)
{
    try {
        QStringList result;
        for (const platform::DriveInfo &drive : platform::ListDrives()) {
            // A size of 0 or more means a medium is present and readable.
            if (drive.removable && drive.totalSize >= 0)
                result.append(QString::fromStdString(drive.root));
        }
        if (result.size() > 1)
            result.append(QString());
        return result;
    } catch (const std::exception &e) {
        Logger()->Exception(ACaller, QStringLiteral("Failure when getting removable drives: %s"),
                            {QString::fromUtf8(e.what())});
        return {};
    }
}

QStringList CardLabels(const QStringList &ARoots)
{
    // Filled before the result is built, so labels read before an error are still used and only
    // the remaining roots fall back to their folder names.
    QHash<QString, QString> labels;
    try {
        for (const platform::DriveInfo &drive : platform::ListDrives()) {
            if (!drive.label.empty())
                labels.insert(QString::fromStdString(drive.root), QString::fromStdString(drive.label));
        }
    } catch (const std::exception &) {
        // The search logs the failure; the folder names stand in.
    }
    QStringList result;
    // Adds one name for every root, even the empty one, so that doPopulateDestination can use the
    // same index in both lists.
    for (const QString &root : ARoots)
        result << labels.value(root, QDir(root).dirName());
    return result;
}

QString CardCaption(const QString &ARoot, const QString &ALabel, const QString &ASize)
{
    // Matches only a bare drive letter root, with either slash: "E:/" and "E:\" give "E:", while
    // "/media/KORT/" does not match and gets the caption without a root.
    static const QRegularExpression letterRoot(QStringLiteral("^([A-Za-z]:)[\\\\/]$"));
    const QRegularExpressionMatch letter = letterRoot.match(ARoot);
    if (!letter.hasMatch())
        return QStringLiteral("%1 (%2)").arg(ALabel, ASize);
    const QString root = letter.captured(1) + u'\\';
    const bool onlyLetter = ALabel.isEmpty() || ALabel.compare(letter.captured(1), Qt::CaseInsensitive) == 0;
    // The arguments go into one arg call, which replaces all markers in a single pass; with
    // chained calls a label containing "%1" would itself be filled in.
    return onlyLetter ? QStringLiteral("%1 (%2)").arg(root, ASize)
                      : QStringLiteral("%1 %2 (%3)").arg(root, ALabel, ASize);
}

TDestinationList::TDestinationList(const TrCaller &ACaller, QObject *AParent)
    : QObject(AParent)
    , FCaller(ACaller)
    , FCardMounter(std::make_unique<TCardMounter>(ACaller))
{
    // FSearch is read when the signal arrives, so a search set after construction is used here
    // too.
    connect(FCardMounter.get(), &TCardMounter::Checked, this, [this](bool AMounted) {
        if (AMounted)
            setDestinationDrives(FSearch ? FSearch() : FindAvailableRemovableDrives(FCaller));
    });
}

void TDestinationList::setDragInProgress(std::function<bool()> AIsDragInProgress)
{
    FIsDragInProgress = std::move(AIsDragInProgress);
}

void TDestinationList::setSearch(std::function<QStringList()> ASearch)
{
    FSearch = std::move(ASearch);
}

void TDestinationList::doCheckForCard()
{
    FCardMounter->Poll();
    setDestinationDrives(FSearch ? FSearch() : FindAvailableRemovableDrives(FCaller));
}

bool TDestinationList::setDestinationDrives(const QStringList &ADestinationDrives)
{
    // QStringList's == compares length and every entry, case-sensitively.
    const bool differs = ADestinationDrives != FDestinationDrives;
    // A card just found gets back the copy of a book that a run killed
    // between its two renames left aside.
    for (const QString &root : ADestinationDrives) {
        // Must run before the new list is stored, since a root counts as just found only while the
        // old list lacks it. The empty entry is no card and is skipped.
        if (!root.isEmpty() && !FDestinationDrives.contains(root))
            TCardRun::RestoreMovedAside(root);
    }
    if (differs) {
        FDestinationDrives = ADestinationDrives;
        doPopulateDestination();
    }
    FCaptionVisible = FDestinationDrives.isEmpty();
    return differs;
}

void TDestinationList::doPopulateDestination()
{
    const IrLogTracerPtr trace = Logger()->Trace(FCaller, QStringLiteral("doPopulateDestination"));
    if (FIsDragInProgress && FIsDragInProgress()) {
        Logger()->Information(FCaller, QStringLiteral("Mouse is down, skipping out )"));
        return;
    }
    {
        // The lock is held only for the clearing and for each append, not while drive sizes are
        // read, so a copy run's thread is not kept waiting on a slow card.
        std::lock_guard lock(FEntriesLock);
        FEntries.clear();
    }
    try {
        const QStringList labels = CardLabels(FDestinationDrives);
        int cardNumber = 0;
        for (qsizetype i = 0; i < FDestinationDrives.size(); ++i) {
            const QString &drive = FDestinationDrives.at(i);
            Logger()->Information(FCaller, QStringLiteral("Creating drive button"));
            TDestinationEntry entry;
            if (drive.isEmpty()) {
                Logger()->Information(FCaller, QStringLiteral("Setting all drive button properties"));
                // With "/a/", "/b/" and the empty entry, Roots becomes the two cards and Path
                // "/a/, /b/".
                for (const QString &root : FDestinationDrives) {
                    if (!root.isEmpty())
                        entry.Roots.append(root);
                }
                entry.Path = entry.Roots.join(QStringLiteral(", "));
                entry.Caption = AllDrivesCaption();
                entry.Name = QStringLiteral("driveButton_All");
                entry.AllDrives = true;
            } else {
                Logger()->Information(FCaller, QStringLiteral("Setting drive button properties: %s"), {drive});
                entry.Path = drive;
                entry.Roots = QStringList{drive};
                const std::int64_t size = platform::GetDriveSpace(drive.toStdString()).total;
                entry.Caption = CardCaption(drive, labels.at(i), TrUtils::NiceSize(size));
                // The number rises only for cards, so the entry for all drives takes none and the
                // first card is driveButton_1.
                entry.Name = QStringLiteral("driveButton_%1").arg(++cardNumber);
            }
            Logger()->Information(FCaller, QStringLiteral("Assigning drag/drop events"));
            std::lock_guard lock(FEntriesLock);
            FEntries.push_back(std::move(entry));
        }
    } catch (const std::exception &e) {
        Logger()->Exception(FCaller, QStringLiteral("Failed to populate destinations: %s"),
                            {QString::fromUtf8(e.what())});
    }
    // Emitted with the lock released: a directly connected slot that calls Entries() would
    // otherwise block on the same non-recursive mutex.
    emit ButtonsChanged();
}

void TDestinationList::doClearDestinations()
{
    {
        std::lock_guard lock(FEntriesLock);
        FEntries.clear();
    }
    emit ButtonsChanged();
}

std::vector<TDestinationEntry> TDestinationList::Entries() const
{
    std::lock_guard lock(FEntriesLock);
    return FEntries;
}

void TDestinationList::MarkNeedToEjectCard(const QString &AFolderPath)
{
    // The drive is looked up before locking, as that may read the mount table and can raise.
    const auto drive = DestinationDriveOf(AFolderPath);
    if (!drive)
        return;
    std::lock_guard lock(FEntriesLock);
    for (TDestinationEntry &entry : FEntries) {
        for (const QString &root : entry.Roots) {
            // The slash is added because drive->root ends with one. A card's root is also in the
            // all-drives entry, so one written book marks both.
            if (TrUtils::IncludeTrailingSlash(root) == drive->root)
                entry.NeedToEjectCard = true;
        }
    }
}

bool TDestinationList::doHasNeedToEjectCard() const
{
    std::lock_guard lock(FEntriesLock);
    for (const TDestinationEntry &entry : FEntries) {
        if (entry.NeedToEjectCard)
            return true;
    }
    return false;
}
