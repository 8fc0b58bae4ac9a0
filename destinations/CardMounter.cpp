/*
 * Runs each check on a background thread and hands its outcome back to the object's own thread.
 * Poll starts the check, doCheck compares the listed cards with those remembered from the previous
 * check and mounts the ones that are due, and doFinishCheck logs the outcome and emits Checked.
 * FChecking stays true from the start until doFinishCheck runs, so two checks never overlap and
 * the remembered cards need no lock.
 */
#include "CardMounter.h"

#include "CardMounting.h"

#include "rLogger.h"

#include <exception>
#include <system_error>

TCardMounter::TCardMounter(const TrCaller &ACaller, QObject *AParent)
    : QObject(AParent)
    , FCaller(ACaller)
{
}

TCardMounter::~TCardMounter()
{
    // The task uses this object's members, so they must outlive it.
    if (FTask.valid())
        FTask.wait();
}

void TCardMounter::setTiming(std::chrono::milliseconds AInterval, std::chrono::milliseconds AGrace)
{
    FInterval = AInterval;
    FGrace = AGrace;
}

void TCardMounter::Poll()
{
    if (FChecking)
        return;
    const Clock::time_point now = Clock::now();
    if (FLastCheck && now - *FLastCheck < FInterval)
        return;
    // Set before the launch, so a launch that fails also waits out the interval before the next
    // try.
    FLastCheck = now;
    try {
        FTask = std::async(std::launch::async, [this] {
            TOutcome outcome = doCheck();
            // Queued, so doFinishCheck runs from the event loop of the object's thread and not on
            // the task's. It may run before the task has returned its outcome; the get() there
            // then waits for it.
            QMetaObject::invokeMethod(this, &TCardMounter::doFinishCheck, Qt::QueuedConnection);
            return outcome;
        });
        FChecking = true;
    } catch (const std::system_error &e) {
        Logger()->Exception(FCaller, QStringLiteral("Failure when looking for unmounted cards: %s"),
                            {QString::fromUtf8(e.what())});
    }
}

TCardMounter::TOutcome TCardMounter::doCheck()
{
    TOutcome outcome;
    std::vector<platform::CardFileSystem> cards;
    try {
        cards = platform::ListCardFileSystems();
    } catch (const std::exception &e) {
        outcome.Missing = QString::fromUtf8(e.what());
        // FSeen is left as it was, so one failed listing does not make known cards look new.
        return outcome;
    }
    const Clock::time_point now = Clock::now();
    std::map<std::string, TSeenCard> seen;
    for (const platform::CardFileSystem &card : cards) {
        // Both parts count: another file system appearing under the same id is a new card.
        const std::string key = card.id + '\n' + card.uuid;
        const auto previous = FSeen.find(key);
        // A known card keeps the time it was first seen, so the grace time adds up over several
        // checks. With the default times, a card first seen at 0 ms is not mounted then, but at
        // the next check, 3000 ms later or more, it is past the 2000 ms grace.
        TSeenCard entry = previous != FSeen.end() ? previous->second : TSeenCard{TCardState::Waiting, now};
        if (card.mounted) {
            entry.State = TCardState::Mounted;
        } else if (entry.State == TCardState::Mounted) {
            entry.State = TCardState::Left;
        } else if (entry.State == TCardState::Waiting && !FFailed.contains(key) && now - entry.Since >= FGrace) {
            const QString device = QString::fromStdString(card.device);
            try {
                const std::string path = platform::MountCardFileSystem(card.id);
                outcome.Mounted << QStringLiteral("%1 at %2").arg(device, QString::fromStdString(path));
                entry.State = TCardState::Mounted;
            } catch (const std::exception &e) {
                // This entry stays even after the card is taken out and dropped from FSeen, so
                // putting it in again brings no new try.
                FFailed.insert(key);
                outcome.Failures << QStringLiteral("%1: %2").arg(device, QString::fromUtf8(e.what()));
                entry.State = TCardState::Left;
            }
        }
        seen.emplace(key, entry);
    }
    // A card taken out is forgotten: put in again, it is new.
    FSeen = std::move(seen);
    return outcome;
}

void TCardMounter::doFinishCheck()
{
    if (!FTask.valid())
        return;
    // Cleared before the outcome is read, so a check that threw does not block later polls.
    FChecking = false;
    TOutcome outcome;
    try {
        outcome = FTask.get();
    } catch (const std::exception &e) {
        outcome.Failures << QString::fromUtf8(e.what());
    }
    if (outcome.Missing) {
        // A desktop without the disk service: said once, not at every poll.
        if (!FServiceMissingLogged)
            Logger()->Warning(FCaller, QStringLiteral("Cards cannot be mounted here, no disk service: %s"),
                              {*outcome.Missing});
        FServiceMissingLogged = true;
    }
    for (const QString &mounted : outcome.Mounted)
        Logger()->Information(FCaller, QStringLiteral("Mounted card %s"), {mounted});
    for (const QString &failure : outcome.Failures)
        Logger()->Exception(FCaller, QStringLiteral("Failure when mounting a card: %s"), {failure});
    // Emitted after a failed check too, then with false.
    emit Checked(!outcome.Mounted.isEmpty());
}
