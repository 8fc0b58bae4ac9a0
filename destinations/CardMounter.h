// Mounting the cards that the desktop left unmounted (no automounter
// running), so that they become destinations like any other card.
//
// Poll() runs on each tick of the destination poll; at most once per
// interval it asks the disk service, off the window's thread, for the file
// systems on removable media. A card mounts when it appears: one first seen
// unmounted is mounted once it has stayed unmounted for the grace time (the
// desktop's own automounter goes first). A card that was mounted and is now
// unmounted was put away (ejected, unmounted by the user) and is left so.
// A card whose mount failed is never tried again; the failure is logged
// once.
#pragma once

#include "rLoggerTypes.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TCardMounter : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds DefaultInterval{3000};
    static constexpr std::chrono::milliseconds DefaultGrace{2000};

    explicit TCardMounter(const TrCaller &ACaller = TrCaller(), QObject *AParent = nullptr);
    // Waits for a check that is still running.
    ~TCardMounter() override;
    TCardMounter(const TCardMounter &) = delete;
    TCardMounter &operator=(const TCardMounter &) = delete;

    // How often the disk service is asked, and how long a new card may stay
    // unmounted before it is mounted here.
    void setTiming(std::chrono::milliseconds AInterval, std::chrono::milliseconds AGrace);

    // Starts a check in the background unless one is running or the last
    // one began less than the interval ago.
    void Poll();
    bool IsChecking() const { return FChecking; }

signals:
    // A check ended (on the object's thread); AMounted: it mounted a card.
    void Checked(bool AMounted);

private:
    enum class TCardState {
        Waiting, // seen unmounted, not yet mounted here
        Mounted, // mounted, by anyone
        Left,    // unmounted after it was mounted: stays so
    };
    struct TSeenCard
    {
        TCardState State = TCardState::Waiting;
        Clock::time_point Since;
    };
    struct TOutcome
    {
        QStringList Mounted;            // "device at path"
        QStringList Failures;           // "device: reason", each once
        std::optional<QString> Missing; // why the disk service could not be asked
    };

    TOutcome doCheck();
    void doFinishCheck();

    TrCaller FCaller;
    std::chrono::milliseconds FInterval = DefaultInterval;
    std::chrono::milliseconds FGrace = DefaultGrace;
    std::optional<Clock::time_point> FLastCheck;
    bool FChecking = false;
    bool FServiceMissingLogged = false;
    // Touched only by the running check, or while none runs.
    std::map<std::string, TSeenCard> FSeen;
    std::set<std::string> FFailed;
    std::future<TOutcome> FTask;
};
