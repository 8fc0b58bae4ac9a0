// The test of a card itself: fills the card's free space with test files,
// reads them back from the card past the computer's cache, and tells how
// much of it truly holds data. A card with a faked size drops what is
// written past its real size or writes it over earlier data; bad cells
// give back other bytes. Either shows as bytes that do not read back.
//
// Every 8 bytes of test data follow from their offset in the test and a
// number drawn anew for each test, so data landing at another offset, or
// left on the card by an earlier test, never passes for what was written.
//
// The test holds the card as a copy run does (TCardRun): a copy and a test
// never run at once on one card. Its files live in the run's own staging
// folder, hidden at the card's root; they are removed when the test ends,
// however it ends, and by the next copy or test when the program was killed.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <functional>

struct TCardTestResult
{
    std::int64_t tested = 0;    // bytes written and read back
    std::int64_t good = 0;      // bytes that read back as written
    std::int64_t firstBad = -1; // offset of the first byte that did not; -1 when every byte did
    bool cancelled = false;

    bool Sound() const { return !cancelled && tested > 0 && firstBad < 0; }
};

struct TCardTestEvents
{
    // ADone of ATotal steps: ATotal is twice the bytes to test (written,
    // then read back). Called on the test's thread after each block.
    std::function<void(std::int64_t ADone, std::int64_t ATotal)> progress;
    // Asked after each block; true stops the test, which then removes its
    // files and returns a result with `cancelled` set.
    std::function<bool()> cancelled;
};

class TCardTest
{
    Q_DECLARE_TR_FUNCTIONS(TCardTest)

public:
    // The size of each test file; the last one holds what is left.
    static constexpr std::int64_t FileSize = std::int64_t(128) << 20;

    // "Testar minneskortet %1 ..." (%1 the card).
    static QString StartText();
    // The sentence of a quarter done: APercent is 25, 50 or 75.
    static QString QuarterText(int APercent);
    // The outcome in one or two sentences, naming the card ACard.
    static QString ResultText(const TCardTestResult &AResult, const QString &ACard);
    // "cirka 3 minuter kvar" for ASeconds left; empty when not known (< 0).
    static QString TimeLeftText(std::int64_t ASeconds);
    static QString NoFreeSpaceMessage(); // "%1" the card

    // Tests the card whose root is ARoot (a drive root). Raises
    // EDestinationRefused when ARoot is not a card or a copy or another test
    // holds it, ECopyError when the card has no free space to test or fails
    // to take the test files (an error other than running full).
    // AFileSize (whole MiB) is the size of each test file.
    static TCardTestResult Run(const QString &ARoot, const TCardTestEvents &AEvents, std::int64_t AFileSize = FileSize);
};

// The seconds left of work with ADone of ATotal steps done in AElapsedMs;
// -1 until enough is done to tell.
std::int64_t CardTestSecondsLeft(std::int64_t ADone, std::int64_t ATotal, std::int64_t AElapsedMs);
